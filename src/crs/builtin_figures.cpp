#include "crs/builtin_figures.hpp"

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ascii_case.hpp"

namespace meridra::crs {

using engine::Ellipsoid;

namespace {

// The figure of each keyword, in the table's order, made once for the process: every datum made asks
// after it, and making one reads the table's text and derives each of its constants.
struct Figure {
  std::string_view keyword;
  double a = 0, es = 0;  // the semi-major axis and the eccentricity squared
};

const std::vector<Figure>& builtin_figures() {
  static const std::vector<Figure> figures = [] {
    std::vector<Figure> out;
    for (const engine::EllipsoidDef& def : engine::ellipsoid_table()) {
      if (const engine::OpResult<Ellipsoid> named = Ellipsoid::named(def.name); named.ok()) {
        out.push_back({def.name, named->a, named->es});
      }
    }
    return out;
  }();
  return figures;
}

// Texts round the defining numbers in their last digits; a figure further off is another figure. The
// eccentricities squared of GRS80 and WGS84, on one semi-major axis, are 3.3e-11 apart.
bool is_figure(const Figure& builtin, const Ellipsoid& figure) {
  return std::fabs(builtin.a - figure.a) <= 1e-4 && std::fabs(builtin.es - figure.es) <= 1e-11;
}

}  // namespace

std::optional<std::string> ellipsoid_alias(std::string_view name) {
  struct Row {
    std::string_view lowered;
    std::string_view keyword;
  };
  static constexpr Row kRows[] = {
      {"wgs84", "WGS84"},       {"grs80", "GRS80"},           {"wgs 84", "WGS84"},
      {"bessel", "bessel"},     {"wgs_1984", "WGS84"},        {"grs 1980", "GRS80"},
      {"airy 1830", "airy"},    {"bessel 1841", "bessel"},    {"hayford 1909", "intl"},
      {"clarke 1880 (ign)", "clrk80ign"}, {"international 1924", "intl"},
  };
  const std::string lowered = common::to_ascii_lower(name);
  for (const Row& row : kRows) {
    if (row.lowered == lowered) return std::string(row.keyword);
  }
  return std::nullopt;
}

bool is_builtin_figure(const Ellipsoid& figure, std::string_view keyword) {
  // The first figure of each keyword, as Ellipsoid::named finds it, filed once: every datum read asks.
  static const auto* const by_keyword = [] {
    auto* filed = new std::unordered_map<std::string_view, const Figure*>();
    for (const Figure& builtin : builtin_figures()) filed->emplace(builtin.keyword, &builtin);
    return filed;
  }();
  const auto found = by_keyword->find(keyword);
  return found != by_keyword->end() && is_figure(*found->second, figure);
}

std::optional<std::string> builtin_ellipsoid_keyword(std::string_view name, const Ellipsoid& figure) {
  std::optional<std::string> named = ellipsoid_alias(name);
  if (!named.has_value() && engine::ellipsoid_def_by_name(name) != nullptr) named = std::string(name);
  if (named.has_value() && is_builtin_figure(figure, *named)) return named;
  // A figure of no name is the one a PROJ text's "+a=" and "+rf=" state without a keyword, which its WKT
  // names "unknown": read back, it keeps to the numbers, as the PROJ text did.
  if (name.empty() || common::equals_ignore_ascii_case(name, "unknown")) return std::nullopt;
  // By the figure: the dataset names its ellipsoids otherwise than the engine's table ("Clarke 1866"), and
  // other writers otherwise again ("Clarke_1866"), but a CRS and its text read back state one figure.
  for (const Figure& builtin : builtin_figures()) {
    if (is_figure(builtin, figure)) return std::string(builtin.keyword);
  }
  return std::nullopt;
}

}  // namespace meridra::crs
