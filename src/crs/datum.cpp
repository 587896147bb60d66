/*
 * Builds datum shifts, compares datums within tolerances, and recognises WGS 84 by figure, keyword
 * or name. A comparison of two datums goes from figure to prime meridian to grid files, and
 * reaches the towgs84 values only when neither datum has grids. Whether a shift moves coordinates
 * depends on both its values and the ellipsoid, and the keyword test builds on that answer. The
 * functions here keep no state between calls.
 */
#include "crs/datum.hpp"

#include <cmath>

#include "common/ascii_case.hpp"
#include "crs/datum_name_key.hpp"

namespace meridra::crs {

Towgs84 Towgs84::three(double tx, double ty, double tz) {
  // A negative zero counts as 0 here, while a NaN does not and gives ThreeParameter.
  const bool null = tx == 0 && ty == 0 && tz == 0;
  return Towgs84{tx, ty, tz, 0, 0, 0, 0, null ? Kind::NullShift : Kind::ThreeParameter};
}

Towgs84 Towgs84::seven(double tx, double ty, double tz, double rx, double ry, double rz, double ds) {
  // The kind stays SevenParameter even when all seven values are 0, so a test for a shift without
  // effect has to use all_zero(), not the kind.
  return Towgs84{tx, ty, tz, rx, ry, rz, ds, Kind::SevenParameter};
}

bool Towgs84::all_zero() const noexcept {
  return tx == 0 && ty == 0 && tz == 0 && rx == 0 && ry == 0 && rz == 0 && ds == 0;
}

bool Towgs84::same_values(const Towgs84& o) const noexcept {
  return tx == o.tx && ty == o.ty && tz == o.tz && rx == o.rx && ry == o.ry && rz == o.rz && ds == o.ds;
}

bool Towgs84::close_to(const Towgs84& o) const noexcept {
  // Strict comparisons: a NaN on either side fails them.
  constexpr double kTranslation = 1e-6;
  // One bound serves arc-seconds and parts per million: at the Earth's radius 1e-9 of either is
  // below 1e-7 m, finer than the translation bound.
  constexpr double kRotationScale = 1e-9;
  return std::fabs(tx - o.tx) < kTranslation && std::fabs(ty - o.ty) < kTranslation &&
         std::fabs(tz - o.tz) < kTranslation && std::fabs(rx - o.rx) < kRotationScale &&
         std::fabs(ry - o.ry) < kRotationScale && std::fabs(rz - o.rz) < kRotationScale &&
         std::fabs(ds - o.ds) < kRotationScale;
}

PrimeMeridian PrimeMeridian::greenwich() { return PrimeMeridian{"Greenwich", 0.0}; }

bool same_meridian(double x, double y) noexcept {
  // The tolerance is absolute up to 1 radian and relative beyond it: at 3 radians it is 3e-10.
  // fmax passes over a single NaN, but the difference is still NaN and fails the comparison.
  return std::fabs(x - y) <= 1e-10 * std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
}

bool GeodeticDatum::is_equivalent(const GeodeticDatum& x, const GeodeticDatum& y) noexcept {
  return is_equivalent(x, x.ellipsoid, x.towgs84, y, y.ellipsoid, y.towgs84);
}

bool GeodeticDatum::is_equivalent(const GeodeticDatum& x, const engine::Ellipsoid& x_figure,
                                  const std::optional<Towgs84>& x_shift, const GeodeticDatum& y,
                                  const engine::Ellipsoid& y_figure, const std::optional<Towgs84>& y_shift) noexcept {
  // Written as a negated "less than" so that a NaN axis returns false; ">=" would let it through.
  if (!(std::fabs(x_figure.a - y_figure.a) < 0.001)) return false;
  if (!(std::fabs(x_figure.es - y_figure.es) < 1e-11)) return false;
  if (!same_meridian(x.prime_meridian.longitude, y.prime_meridian.longitude)) return false;
  if (x.nadgrids != y.nadgrids) return false;
  if (x.nadgrids.has_value()) return true;
  // A datum with a null shift declares itself WGS 84-aligned; one without declares nothing, so they differ.
  if (!x_shift.has_value() || !y_shift.has_value()) return x_shift.has_value() == y_shift.has_value();
  // The kind plays no part: a three-parameter shift matches a seven-parameter one whose rotations
  // and scale are 0.
  return x_shift->close_to(*y_shift);
}

bool has_wgs84_figure(const engine::Ellipsoid& ellipsoid) noexcept {
  // WGS 84's semi-axes: a = 6378137 m, b = a (1 - 1/298.257223563).
  constexpr double kA = 6378137.0;
  constexpr double kB = 6356752.314245179;
  constexpr double kMillimetre = 1e-3;
  return std::fabs(ellipsoid.a - kA) < kMillimetre && std::fabs(ellipsoid.b - kB) < kMillimetre;
}

bool towgs84_moves(const GeodeticDatum& datum) noexcept {
  if (!datum.towgs84.has_value()) return false;
  // A null shift on an ellipsoid with a = 6378388 m moves coordinates, since that axis is 251 m
  // from WGS 84's.
  return !datum.towgs84->all_zero() || !has_wgs84_figure(datum.ellipsoid);
}

bool keyword_null_shift(const GeodeticDatum& datum) noexcept {
  // The towgs84 check is needed because towgs84_moves() is also false for a datum without one.
  return datum.datum_keyword.has_value() && datum.towgs84.has_value() && !towgs84_moves(datum);
}

bool is_wgs84_name(std::string_view name) {
  // The names the dataset's texts give it, told at once.
  for (std::string_view spelled : {"World Geodetic System 1984 ensemble", "World Geodetic System 1984", "WGS 84"}) {
    if (name == spelled) return true;
  }
  // The name's key is that of "WGS 84" or "World Geodetic System 1984" ("1984" keys as "84"), whatever the
  // blanks, "_", "D_", "ensemble" and letter case.
  const std::string key = datum_name_key(name);
  return key == "wgs84" || key == "worldgeodeticsystem84";
}

bool mentions_wgs84(std::string_view name) {
  for (std::string_view needle : {"world geodetic system 1984", "wgs 84", "wgs_1984", "wgs84"}) {
    if (common::contains_ignore_ascii_case(name, needle)) return true;
  }
  return false;
}

bool datum_is_wgs84(const GeodeticDatum& datum) {
  return (datum.datum_keyword.has_value() && *datum.datum_keyword == "WGS84") || is_wgs84_name(datum.name);
}

}  // namespace meridra::crs
