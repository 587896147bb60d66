#include "sql/core/translate/pragma/pragma_name.hpp"

namespace quorl::core {

// The match is exact, case included, and the cast requires enumerators numbered from 0 without
// gaps below kPragmaCount.
std::optional<PragmaName> parse_pragma_name(std::string_view text) {
  for (std::size_t i = 0; i < kPragmaCount; ++i) {
    const auto pragma = static_cast<PragmaName>(i);
    if (text == parser::pragma_name_text(pragma)) return pragma;
  }
  return std::nullopt;
}

bool pragma_allows_any_database(PragmaName pragma) {
  return pragma == PragmaName::ApplicationId || pragma == PragmaName::DatabaseList || pragma == PragmaName::PageCount ||
         pragma == PragmaName::SchemaVersion || pragma == PragmaName::UserVersion ||
         pragma == PragmaName::IntegrityCheck || pragma_takes_object_name(pragma);
}

bool pragma_takes_object_name(PragmaName pragma) {
  return pragma == PragmaName::ForeignKeyList || pragma == PragmaName::IndexInfo || pragma == PragmaName::IndexList ||
         pragma == PragmaName::TableInfo;
}

}  // namespace quorl::core
