#include "compiler/init_ellipsoid.hpp"

#include <algorithm>
#include <cmath>

#include "compiler/ellipsoid_shape.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/checked_params.hpp"

namespace meridra::engine {

namespace {

// The first present R_* key picks the radius of an equivalent sphere.
OpResult<std::optional<double>> spherify(const ParamList& params, double a, double es) {
  double b = a * std::sqrt(1 - es);
  const std::optional<std::string_view> choice = sphere_choice_key(params);
  if (!choice.has_value()) return std::optional<double>();
  if (*choice == "R_A") {
    return std::optional<double>(
        a * (1 - es * (0.16666666666666666 + es * (0.04722222222222222 + es * 0.022156084656084655))));
  }
  if (*choice == "R_V") {
    return std::optional<double>(
        a * (1 - es * (0.16666666666666666 + es * (0.06944444444444445 + es * 0.04243827160493827))));
  }
  if (*choice == "R_a") return std::optional<double>((a + b) / 2);
  if (*choice == "R_g") return std::optional<double>(std::sqrt(a * b));
  if (*choice == "R_h") {
    if (a + b == 0) return illegal_value();
    return std::optional<double>(2 * a * b / (a + b));
  }
  for (std::string_view key : {std::string_view("R_lat_a"), std::string_view("R_lat_g")}) {
    if (*choice != key) continue;
    std::optional<double> lat = params.get_angle(key);
    if (!lat || std::fabs(*lat) > kHalfPi) {
      return common::Err{OpError(OpErrorKind::IllegalArgValue,
                                 written_param(params, key) + " is no latitude between -90 and 90 degrees")};
    }
    double s = std::sin(*lat);
    double t = 1 - es * s * s;
    if (t == 0) return illegal_value();
    if (key == "R_lat_a") return std::optional<double>(a * (1 - es + t) / (2 * t * std::sqrt(t)));
    return std::optional<double>(b / t);
  }
  return std::optional<double>(b);  // R_C
}

// The sphere the first R_* key chooses for the figure (a, es), else the figure itself.
OpResult<Ellipsoid> sphere_or(const ParamList& params, double a, double es) {
  MERIDRA_TRY(std::optional<double> radius, spherify(params, a, es));
  if (radius) {
    if (!(*radius > 0)) return illegal_value();
    return Ellipsoid::sphere(*radius);
  }
  return Ellipsoid::from_a_es(a, es);
}

}  // namespace

std::optional<std::string_view> sphere_choice_key(const ParamList& params) {
  // Asked at every set-up, and nearly no text has such a key: one look at the entries tells.
  const auto sphere_like = [](const ParamEntry& e) { return e.key.size() > 2 && e.key[0] == 'R' && e.key[1] == '_'; };
  if (std::none_of(params.entries().begin(), params.entries().end(), sphere_like)) return std::nullopt;
  for (std::string_view key : {"R_A", "R_V", "R_a", "R_g", "R_h", "R_lat_a", "R_lat_g", "R_C"}) {
    if (params.has(key)) return key;
  }
  return std::nullopt;
}

bool has_ellipsoid_params(const ParamList& params) noexcept {
  for (const ParamEntry& e : params.entries()) {
    const std::string& k = e.key;
    if (k == "R" || k == "a" || k == "ellps" || k == "datum" || k == "rf" || k == "f" || k == "es" || k == "e" ||
        k == "b") {
      return true;
    }
  }
  return false;
}

OpResult<Ellipsoid> init_ellipsoid(const ParamList& params) {
  // "Given": present with a value that reads as a number; a shape key that is bare, or whose value does not
  // read or makes no ellipsoid, is refused by name, never taken as absent or as some other figure.
  const CheckedParams checked(params);
  MERIDRA_TRY(std::optional<Ellipsoid> sphere, sphere_of_radius(checked));
  if (sphere.has_value()) return *sphere;

  std::optional<Ellipsoid> base;
  if (const ParamEntry* ellps = params.find("ellps")) {
    OpResult<Ellipsoid> named = Ellipsoid::named(ellps->value.value_or(std::string()));
    if (!named.ok() && named.error().kind() == OpErrorKind::InvalidEllipsoid) {
      return common::Err{unknown_ellipsoid_name(params)};
    }
    MERIDRA_CHECK(named);
    base = *named;
  } else if (const ParamEntry* datum = params.find("datum")) {
    if (const DatumDef* def = datum_by_name(datum->value.value_or(std::string()))) {
      MERIDRA_TRY(Ellipsoid named, Ellipsoid::named(def->ellipsoid));
      base = named;
    }
  }
  MERIDRA_TRY(std::optional<Ellipsoid> shaped, shaped_ellipsoid(checked, base, ShapeForm::Derived));
  if (!shaped.has_value() && !base.has_value()) {
    MERIDRA_TRY(Ellipsoid grs80, Ellipsoid::named("GRS80"));
    base = grs80;
  }
  const double a = shaped.has_value() ? shaped->a : base->a;
  const double es = shaped.has_value() ? shaped->es : base->es;
  return sphere_or(params, a, es);
}

OpResult<Ellipsoid> with_sphere_choice(const ParamList& params, const Ellipsoid& figure) {
  if (!sphere_choice_key(params).has_value()) return figure;
  return sphere_or(params, figure.a, figure.es);
}

}  // namespace meridra::engine
