// The CRS model's view of the engine's built-in prime-meridian and datum tables.
#include <cmath>
#include <utility>
#include <variant>

#include "common/ascii_case.hpp"
#include "crs/datum.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::crs {

std::optional<PrimeMeridian> prime_meridian_named(const std::string& name) {
  if (engine::prime_meridian_by_name(name) == nullptr) return std::nullopt;
  // A table entry whose angle does not read is treated as unknown rather than as an error.
  auto offset = engine::prime_meridian_offset(name);
  if (!offset.ok()) return std::nullopt;
  return PrimeMeridian{name, *offset};
}

PrimeMeridian stated_prime_meridian(std::string name, double longitude) {
  const std::string keyword = common::to_ascii_lower(name);
  if (keyword == "greenwich" || longitude == 0) return PrimeMeridian{std::move(name), longitude};
  const std::optional<PrimeMeridian> known = prime_meridian_named(keyword);
  if (!known.has_value()) return PrimeMeridian{std::move(name), longitude};
  // The keyword's own longitude, as a writer gives it back (to the last bits a unit leaves), is the
  // keyword's meridian; any other is the text's, whose numbers the CRS computes with.
  if (std::fabs(known->longitude - longitude) <= 1e-14) return *known;
  // Written in capitals the name is no keyword: the operations take the longitude stated.
  if (name == keyword) name.front() = common::ascii_upper(name.front());
  return PrimeMeridian{std::move(name), longitude};
}

namespace {

engine::OpResult<std::optional<Towgs84>> towgs84_of(engine::OpResult<engine::DatumShift> read) {
  MERIDRA_TRY(engine::DatumShift shift, std::move(read));
  struct Convert {
    std::optional<Towgs84> operator()(engine::ZeroShift) const { return Towgs84::three(0, 0, 0); }
    std::optional<Towgs84> operator()(const engine::Shift3& s) const {
      return Towgs84{s[0], s[1], s[2], 0, 0, 0, 0, Towgs84::Kind::ThreeParameter};
    }
    std::optional<Towgs84> operator()(const engine::Shift7& s) const {
      return Towgs84::seven(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
    }
    // A grid-based datum: the shift is not expressible as seven numbers.
    std::optional<Towgs84> operator()(engine::NoShiftValues) const { return std::nullopt; }
  };
  return std::visit(Convert{}, shift);
}

}  // namespace

engine::OpResult<std::optional<Towgs84>> builtin_datum_towgs84(std::string_view keyword) {
  return towgs84_of(engine::datum_towgs84(keyword));
}

engine::OpResult<std::optional<Towgs84>> builtin_datum_towgs84(const engine::DatumDef& row) {
  return towgs84_of(engine::datum_towgs84(row));
}

std::optional<std::string_view> builtin_datum_epsg_code(std::string_view keyword) {
  struct Row {
    std::string_view keyword, code;
  };
  static constexpr Row kRows[] = {{"WGS84", "6326"},  {"NAD83", "6269"},    {"NAD27", "6267"},
                                  {"potsdam", "6314"}, {"carthage", "6223"}, {"hermannskogel", "6312"},
                                  {"ire65", "6299"},   {"nzgd49", "6272"},   {"OSGB36", "6277"},
                                  {"GGRS87", "6121"}};
  for (const Row& row : kRows) {
    if (row.keyword == keyword) return row.code;
  }
  return std::nullopt;
}

}  // namespace meridra::crs
