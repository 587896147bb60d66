#include "sql/core/translate/pragma/pragma_bodies.hpp"

#include <algorithm>
#include <limits>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"
#include "common/trace.hpp"
#include "common/unicode.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/literal_values.hpp"
#include "sql/core/translate/pragma/index_content_check.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::ConnectionSetting;
using vdbe::Cookie;
using vdbe::SettingAction;

// An action with a destination and no value is a read; write_setting builds the opposite pair. The
// register must be filled before the row that shows it is produced.
void read_setting(vdbe::ProgramBuilder& b, ConnectionSetting setting, std::size_t dest) {
  b.setting_actions.push_back(SettingAction{setting, std::nullopt, dest});
}

void write_setting(vdbe::ProgramBuilder& b, ConnectionSetting setting, std::int64_t value) {
  b.setting_actions.push_back(SettingAction{setting, value, std::nullopt});
}

// The register count and the number of column names must agree, so both are fixed at one here.
void one_value_row(vdbe::ProgramBuilder& b, std::size_t reg, const char* column) {
  b.emit_insn(insn::ResultRow{.start_reg = reg, .count = 1});
  b.add_pragma_result_column(column);
}

// The bare word of a value: the grammar's name rule (full, off, a table name) or a plain identifier.
std::optional<std::string> bare_word(const parser::Expr& e) {
  if (auto* name = std::get_if<parser::Expr::Name>(&e.v)) return name->name.text;
  if (auto* id = std::get_if<parser::Expr::Id>(&e.v)) return id->id.text;
  return std::nullopt;
}

// A numeric value as a 64-bit integer: integers as they are, reals truncated toward zero (saturating,
// NaN 0); none for any other value.
std::optional<std::int64_t> whole_number(const Value& v) {
  // Saturation keeps huge reals defined: 1e30 gives the largest 64-bit integer, and -2.7 gives -2.
  if (v.is_integer()) return v.as_integer();
  if (v.is_float()) return meridra::common::saturating_cast<std::int64_t>(v.as_float());
  return std::nullopt;
}

// The value of a 32-bit header field (user_version, application_id, schema_version): the file keeps four
// bytes that every reader takes as a signed integer, so a number outside that range would be stored as
// another one (2147483648 reading back as -2147483648) and is refused. A real is truncated toward zero.
EngineResult<std::int32_t> header_field_value(PragmaName pragma, const Value& v) {
  // The caller must have ruled out anything but integers and reals, since a value that is no
  // integer is read as a real below.
  constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
  // The real bounds are open and one wider because truncation follows: 2147483647.9 passes and is
  // stored as 2147483647, while 2147483648.0 is refused. NaN fails both comparisons and is refused
  // too.
  const bool fits = v.is_integer() ? v.as_integer() >= low && v.as_integer() <= high
                                   : v.as_float() > static_cast<double>(low) - 1 &&
                                         v.as_float() < static_cast<double>(high) + 1;
  if (!fits) {
    using meridra::common::format_int;
    return Err{EngineError::invalid_argument(std::string(parser::pragma_name_text(pragma)) + " must be between " +
                                             format_int(low) + " and " + format_int(high) + ", got " +
                                             v.display_text())};
  }
  if (v.is_integer()) return static_cast<std::int32_t>(v.as_integer());
  return meridra::common::saturating_cast<std::int32_t>(v.as_float());
}

// Collects the root pages of the database's tables and of their indexes for the page check. The
// result is empty when the schema holds no b-tree table for that database, which emit_pragma
// handles separately.
std::vector<std::size_t> integrity_roots(const Schema& schema, std::size_t db) {
  std::vector<std::size_t> roots;
  for (const std::shared_ptr<BTreeTable>& table : database_btree_tables(schema, db)) {
    roots.push_back(table->root_page);
    for (const auto& index : schema.get_indices_in_database(static_cast<std::uint32_t>(db), table->name)) {
      roots.push_back(index->root_page);
    }
  }
  // unique drops only adjacent equals, so the sort has to come first; a root reached twice is then
  // listed once.
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

// Emits a passive checkpoint and its three-column row. A known mode other than passive gets a
// different error from an unknown word, and both are raised before any instruction is emitted.
EngineStatus checkpoint(vdbe::ProgramBuilder& b, const parser::Expr* value, std::size_t w) {
  if (value) {
    if (auto word = bare_word(*value)) {
      const std::string mode = normalize_ident(*word);
      const bool known = mode == "passive" || mode == "full" || mode == "restart" || mode == "truncate";
      if (!known) return Err{EngineError::parse("Unknown Checkpoint Mode: Matching variant not found")};
      if (mode != "passive") return Err{EngineError::parse("only Passive mode supported")};
    }
  }
  // Extends w to the block w, w + 1, w + 2 that the row below reads, so w must be the last
  // register allocated before this call.
  b.alloc_registers(2);
  b.emit_insn(insn::Checkpoint{.database = 0, .checkpoint_mode = CheckpointMode::Passive, .dest = w});
  b.emit_insn(insn::ResultRow{.start_reg = w, .count = 3});
  for (const char* column : {"busy", "log", "checkpointed"}) b.add_pragma_result_column(column);
  return Unit{};
}

// The connection's databases as rows (seq, name, file), read when the statement is prepared: a connection
// that keeps no list has the main database alone.
void database_list(vdbe::ProgramBuilder& b) {
  const std::vector<vdbe::DatabaseListEntry> entries =
      b.connection ? b.connection->database_list() : std::vector<vdbe::DatabaseListEntry>{{0, "main", {}}};
  // One block of three registers and one ResultRow are emitted per database, so the program has no
  // loop; the column names are added once, after the rows.
  for (const vdbe::DatabaseListEntry& entry : entries) {
    const std::size_t r = b.alloc_registers(3);
    b.emit_insn(insn::Integer{.value = static_cast<std::int64_t>(entry.seq), .dest = r});
    b.emit_insn(insn::String8{.value = entry.name, .dest = r + 1});
    b.emit_insn(insn::String8{.value = entry.file, .dest = r + 2});
    b.emit_insn(insn::ResultRow{.start_reg = r, .count = 3});
  }
  for (const char* column : {"seq", "name", "file"}) b.add_pragma_result_column(column);
}

}  // namespace

// Cases that break have put, or queued, their value into w and share the single row at the end;
// cases that return have described their own output, or have none.
EngineStatus emit_pragma(vdbe::ProgramBuilder& b, PragmaName pragma, const parser::Expr* value,
                         const PragmaTarget& target) {
  // Allocated before the switch because checkpoint builds its three-register block directly on top
  // of it.
  const std::size_t w = b.alloc_register();
  const char* name = parser::pragma_name_text(pragma);
  switch (pragma) {
    case PragmaName::ApplicationId:
    case PragmaName::SchemaVersion:
    case PragmaName::UserVersion: {
      const Cookie cookie = pragma == PragmaName::ApplicationId ? Cookie::ApplicationId
                            : pragma == PragmaName::SchemaVersion ? Cookie::SchemaVersion
                                                                  : Cookie::UserVersion;
      b.emit_insn(insn::ReadCookie{.db = target.database, .dest = w, .cookie = cookie});
      one_value_row(b, w, name);
      return Unit{};
    }
    case PragmaName::AutoVacuum: read_setting(b, ConnectionSetting::AutoVacuum, w); break;
    case PragmaName::CacheSize: read_setting(b, ConnectionSetting::CacheSize, w); break;
    case PragmaName::PageSize: read_setting(b, ConnectionSetting::PageSize, w); break;
    case PragmaName::Synchronous: read_setting(b, ConnectionSetting::Synchronous, w); break;
    case PragmaName::JournalMode: b.emit_insn(insn::String8{.value = "wal", .dest = w}); break;
    case PragmaName::PageCount: b.emit_insn(insn::PageCount{.db = target.database, .dest = w}); break;
    // Neither a column nor a row is added, so the query gives an empty result.
    case PragmaName::LegacyFileFormat: return Unit{};
    case PragmaName::IntegrityCheck: {
      const std::size_t message = b.alloc_registers(2);  // the text, and whether the trees are sound
      std::vector<std::size_t> roots = integrity_roots(target.schema, target.database);
      // Index 1 is the temporary database, the one case allowed to go on with no roots.
      if (roots.empty() && target.database != 1) {
        // Every file's schema table is rooted at page 1: a file is never answered without a page read.
        roots.push_back(1);
      }
      if (roots.empty()) {
        // The temporary database before anything made it holds nothing to check.
        b.emit_insn(insn::String8{.value = "ok", .dest = message});
        one_value_row(b, message, name);
        return Unit{};
      }
      // The order matters: this fills both message registers, the content check then reads them
      // and may replace the text, and only afterwards is the row emitted.
      b.emit_insn(insn::IntegrityCk{
          .max_errors = 10, .roots = std::move(roots), .message_register = message, .db = target.database});
      emit_index_content_check(b, target.schema, target.database, message);
      one_value_row(b, message, name);
      return Unit{};
    }
    case PragmaName::WalCheckpoint: return checkpoint(b, value, w);
    case PragmaName::DatabaseList: database_list(b); return Unit{};
    case PragmaName::TableInfo:
    case PragmaName::IndexList:
    case PragmaName::IndexInfo:
    case PragmaName::ForeignKeyList: return emit_schema_listing(b, pragma, value, target);
  }
  one_value_row(b, w, name);
  return Unit{};
}

// Values are parsed and checked while the program is built, so a bad one fails there and not at
// run time. Header fields and settings produce no result row.
EngineStatus update_pragma(vdbe::ProgramBuilder& b, PragmaName pragma, const parser::Expr& value,
                           const PragmaTarget& target) {
  switch (pragma) {
    case PragmaName::ApplicationId:
    case PragmaName::SchemaVersion:
    case PragmaName::UserVersion: {
      MERIDRA_TRY(Value number, parse_signed_number(value));
      // header_field_value assumes a number, so other kinds of value must be stopped here.
      if (!number.is_integer() && !number.is_float()) {
        return Err{EngineError::invalid_argument(std::string(parser::pragma_name_text(pragma)) +
                                                 " must be an integer, got " + number.debug())};
      }
      const Cookie cookie = pragma == PragmaName::ApplicationId ? Cookie::ApplicationId
                            : pragma == PragmaName::SchemaVersion ? Cookie::SchemaVersion
                                                                  : Cookie::UserVersion;
      // The range check runs before SetCookie is emitted, so a refused number leaves no
      // instruction behind.
      MERIDRA_TRY(const std::int32_t stored, header_field_value(pragma, number));
      b.emit_insn(insn::SetCookie{.db = target.database, .cookie = cookie, .value = stored, .p5 = 1});
      return Unit{};
    }
    case PragmaName::AutoVacuum: {
      // NONE, FULL or INCREMENTAL, or their numbers 0, 1 and 2.
      std::optional<std::int64_t> mode;
      // A word maps to its position in the list, so full gives 1. An unknown word leaves mode
      // empty and ends in the same error as a number outside 0 to 2.
      if (std::optional<std::string> word = bare_word(value)) {
        const std::string lower = meridra::common::to_lower_utf8(*word);
        const char* const names[] = {"none", "full", "incremental"};
        const auto* hit = std::find(std::begin(names), std::end(names), lower);
        if (hit != std::end(names)) mode = hit - std::begin(names);
      } else if (auto number = parse_signed_number(value); number.ok() && number->is_integer()) {
        mode = number->as_integer();
      }
      if (!mode || *mode < 0 || *mode > 2) return Err{EngineError::invalid_argument("invalid auto vacuum mode")};
      write_setting(b, ConnectionSetting::AutoVacuum, *mode);
      return Unit{};
    }
    case PragmaName::CacheSize: {
      MERIDRA_TRY(Value number, parse_signed_number(value));
      // The sign is kept and no range is imposed: -2000 is queued as -2000 and 10.9 as 10.
      std::optional<std::int64_t> n = whole_number(number);
      if (!n) return Err{EngineError::parse("Invalid value for cache size pragma")};
      write_setting(b, ConnectionSetting::CacheSize, *n);
      return Unit{};
    }
    case PragmaName::Synchronous: {
      std::int64_t mode = 0;
      if (std::optional<std::string> word = bare_word(value)) {
        const std::string lower = to_ascii_lower(*word);
        // The order of the names is their numeric value, off 0 up to extra 3, and must match the 0
        // to 3 range accepted for numbers below.
        const char* const names[] = {"off", "normal", "full", "extra"};
        const auto* hit = std::find(std::begin(names), std::end(names), lower);
        if (hit == std::end(names)) return Err{EngineError::invalid_argument("invalid synchronous mode: " + *word)};
        mode = hit - std::begin(names);
      } else {
        MERIDRA_TRY(Value number, parse_signed_number(value));
        std::optional<std::int64_t> n = whole_number(number);
        if (!n) return Err{EngineError::invalid_argument("invalid synchronous mode: " + number.debug())};
        // The check sees the truncated number, so 3.9 is accepted as 3 and 4 is refused.
        if (*n < 0 || *n > 3) {
          return Err{EngineError::invalid_argument("invalid synchronous mode value: " + std::to_string(*n))};
        }
        mode = *n;
      }
      write_setting(b, ConnectionSetting::Synchronous, mode);
      return Unit{};
    }
    case PragmaName::PageSize: {
      // The page size of an existing database only changes by rewriting it (VACUUM), which is not
      // implemented: a request is logged and ignored.
      EngineResult<Value> number = parse_signed_number(value);
      // A value that is no number is ignored without an error, as is any size below; no path in
      // this case queues a setting.
      if (!number.ok()) return Unit{};
      std::optional<std::int64_t> requested = whole_number(*number);
      if (!requested) return Unit{};
      // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, but 1000 & 999 is
      // 992. The range test comes first and keeps out 0 and negatives, for which the bit test
      // alone is not enough.
      const bool valid = *requested >= 512 && *requested <= 65536 && (*requested & (*requested - 1)) == 0;
      if (valid) {
        QUORL_TRACE_EVENT(warn, "quorl_core::translate::pragma",
                          "PRAGMA page_size = " + std::to_string(*requested) + ": deferred");
      } else {
        QUORL_TRACE_EVENT(debug, "quorl_core::translate::pragma",
                          "PRAGMA page_size = " + std::to_string(*requested) + ": ignored");
      }
      return Unit{};
    }
    case PragmaName::JournalMode:
    case PragmaName::DatabaseList:
    // The value is dropped and the current answer is returned, so setting journal_mode to any word
    // still reports wal.
    case PragmaName::PageCount: return emit_pragma(b, pragma, nullptr, target);
    // The value is passed on because checkpoint reads the mode from it.
    case PragmaName::WalCheckpoint: return emit_pragma(b, pragma, &value, target);
    case PragmaName::LegacyFileFormat: return Unit{};
    case PragmaName::IntegrityCheck:
    case PragmaName::TableInfo:
    case PragmaName::IndexList:
    case PragmaName::IndexInfo:
    case PragmaName::ForeignKeyList: return emit_pragma(b, pragma, &value, target);
  }
  return Unit{};
}

}  // namespace quorl::core
