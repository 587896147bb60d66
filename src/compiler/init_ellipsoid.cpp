#include "compiler/init_ellipsoid.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/checked_params.hpp"

namespace meridra::engine {

namespace {

// The first present R_* key picks the radius of an equivalent sphere.
OpResult<std::optional<double>> spherify(const ParamList& params, double a, double es) {
  double b = a * std::sqrt(1 - es);
  if (params.has("R_A")) {
    return std::optional<double>(
        a * (1 - es * (0.16666666666666666 + es * (0.04722222222222222 + es * 0.022156084656084655))));
  }
  if (params.has("R_V")) {
    return std::optional<double>(
        a * (1 - es * (0.16666666666666666 + es * (0.06944444444444445 + es * 0.04243827160493827))));
  }
  if (params.has("R_a")) return std::optional<double>((a + b) / 2);
  if (params.has("R_g")) return std::optional<double>(std::sqrt(a * b));
  if (params.has("R_h")) {
    if (a + b == 0) return illegal_value();
    return std::optional<double>(2 * a * b / (a + b));
  }
  for (std::string_view key : {std::string_view("R_lat_a"), std::string_view("R_lat_g")}) {
    if (!params.has(key)) continue;
    std::optional<double> lat = params.get_angle(key);
    if (!lat || std::fabs(*lat) > kHalfPi) return illegal_value();
    double s = std::sin(*lat);
    double t = 1 - es * s * s;
    if (t == 0) return illegal_value();
    if (key == "R_lat_a") return std::optional<double>(a * (1 - es + t) / (2 * t * std::sqrt(t)));
    return std::optional<double>(b / t);
  }
  if (params.has("R_C")) return std::optional<double>(b);
  return std::optional<double>();
}


}  // namespace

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
  // "Given": present with a value that reads as a finite number; a value that does not read is kind IllegalArgValue,
  // never a figure chosen as if it were absent.
  const CheckedParams checked(params);
  auto given = [&](std::string_view key) { return checked.get_f64(key); };
  if (std::optional<double> r = given("R")) return Ellipsoid::sphere(*r);
  MERIDRA_CHECK(checked.status());

  std::optional<Ellipsoid> base;
  if (const ParamEntry* ellps = params.find("ellps")) {
    MERIDRA_TRY(Ellipsoid named, Ellipsoid::named(ellps->value.value_or(std::string())));
    base = named;
  } else if (const ParamEntry* datum = params.find("datum")) {
    if (const DatumDef* def = datum_by_name(datum->value.value_or(std::string()))) {
      MERIDRA_TRY(Ellipsoid named, Ellipsoid::named(def->ellipsoid));
      base = named;
    }
  }

  std::optional<double> a_given = given("a");
  bool a_set = a_given.has_value() || base.has_value();
  double a = a_given ? *a_given : (base ? base->a : 6378137.0);
  double es = 0;

  auto from_f = [&](double f) -> OpStatus {
    if (!(f >= 0 && f < 1)) return illegal_value();
    es = 2 * f - f * f;
    return common::Unit{};
  };
  if (std::optional<double> rf = given("rf")) {
    if (!(*rf > 0)) return illegal_value();
    MERIDRA_CHECK(from_f(1 / *rf));
    if (!a_set) a = 6378137.0;
  } else if (std::optional<double> f = given("f")) {
    if (!(*f >= 0)) return illegal_value();
    MERIDRA_CHECK(from_f(*f));
    if (!a_set) a = 6378137.0;
  } else if (std::optional<double> es_given = given("es")) {
    if (!(*es_given >= 0 && *es_given < 1)) return illegal_value();
    es = *es_given;
    if (!a_set) a = 6378137.0;
  } else if (std::optional<double> e = given("e")) {
    if (!(*e >= 0 && *e < 1)) return illegal_value();
    es = *e * *e;
    if (!a_set) a = 6378137.0;
  } else if (std::optional<double> b = given("b")) {
    if (!(*b > 0) || !a_set) return illegal_value();
    MERIDRA_CHECK(from_f((a - *b) / a));
  } else if (base) {
    es = base->es;
  } else if (a_given) {
    es = 0;  // "a" alone is a sphere of radius a
  } else {
    MERIDRA_TRY(Ellipsoid grs80, Ellipsoid::named("GRS80"));
    a = grs80.a;
    es = grs80.es;
  }
  MERIDRA_CHECK(checked.status());

  MERIDRA_TRY(std::optional<double> radius, spherify(params, a, es));
  if (radius) {
    if (!(*radius > 0)) return illegal_value();
    return Ellipsoid::sphere(*radius);
  }
  return Ellipsoid::from_a_es(a, es);
}

}  // namespace meridra::engine
