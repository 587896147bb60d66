#include "compiler/ellipsoid_shape.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "common/numbers.hpp"

namespace meridra::engine {

namespace {

constexpr double kDefaultSemiMajor = 6378137.0;

common::Err<OpError> refused(const CheckedParams& params, std::string_view key, std::string_view why) {
  return common::Err{OpError(OpErrorKind::IllegalArgValue, written_param(params.list(), key) + " " + std::string(why))};
}

// The number of a shape key: none when the key is absent; a refusal when it is bare or does not read.
OpResult<std::optional<double>> shape_number(const CheckedParams& params, std::string_view key) {
  const ParamEntry* entry = params.list().find(key);
  if (entry == nullptr) return std::optional<double>();
  if (!entry->value.has_value()) {
    return refused(params, key, "has no value: it is written \"+" + std::string(key) + "=NUMBER\"");
  }
  std::optional<double> value = params.get_f64(key);
  if (!value.has_value()) return refused(params, key, "does not read as a finite number");
  return value;
}

struct Shape {
  std::string_view key;  // the key that decided the eccentricity
  double es = 0;
  double given = 0;  // its value as written
};

// The eccentricity of the first shape key present, for the semi-major axis a (`a_set`: given or from a base).
OpResult<std::optional<Shape>> shape_of(const CheckedParams& params, double a, bool a_set) {
  constexpr std::string_view kBelowOne = "it must be at least 0 and below 1";
  auto of_flattening = [](std::string_view key, double f, double given) { return Shape{key, 2 * f - f * f, given}; };
  MERIDRA_TRY(std::optional<double> rf, shape_number(params, "rf"));
  if (rf.has_value()) {
    // 1/rf is the flattening, which lies in [0, 1): rf = 0.5 would be f = 2, whose 2f - f² is a sphere's 0.
    if (!(*rf > 1)) return refused(params, "rf", "is no inverse flattening: it must be greater than 1");
    return std::optional<Shape>(of_flattening("rf", 1 / *rf, *rf));
  }
  MERIDRA_TRY(std::optional<double> f, shape_number(params, "f"));
  if (f.has_value()) {
    if (!(*f >= 0 && *f < 1)) return refused(params, "f", std::string("is no flattening: ") + std::string(kBelowOne));
    return std::optional<Shape>(of_flattening("f", *f, *f));
  }
  MERIDRA_TRY(std::optional<double> es, shape_number(params, "es"));
  if (es.has_value()) {
    if (!(*es >= 0 && *es < 1)) {
      return refused(params, "es", std::string("is no squared eccentricity: ") + std::string(kBelowOne));
    }
    return std::optional<Shape>(Shape{"es", *es, *es});
  }
  MERIDRA_TRY(std::optional<double> e, shape_number(params, "e"));
  if (e.has_value()) {
    if (!(*e >= 0 && *e < 1)) return refused(params, "e", std::string("is no eccentricity: ") + std::string(kBelowOne));
    return std::optional<Shape>(Shape{"e", *e * *e, *e});
  }
  MERIDRA_TRY(std::optional<double> b, shape_number(params, "b"));
  if (b.has_value()) {
    if (!a_set) {
      return refused(params, "b", "needs the semi-major axis it goes with: give \"+a=\" (or \"+ellps=\") too");
    }
    if (!(*b > 0 && *b <= a)) {
      return refused(params, "b",
                     "is no semi-minor axis: it must be greater than 0 and at most the semi-major axis, " +
                         common::format_shortest(a));
    }
    if (*b == a) return std::optional<Shape>(Shape{"b", 0.0, *b});
    return std::optional<Shape>(of_flattening("b", (a - *b) / a, *b));
  }
  return std::optional<Shape>();
}

// The figure through the constructor that keeps the written value, whose eccentricity is that value's
// own closed form (2/rf - 1/rf², 2f - f²).
OpResult<Ellipsoid> as_written(double a, const Shape& shape) {
  if (shape.key == "rf") return Ellipsoid::from_a_rf(a, shape.given);
  if (shape.key == "f") return Ellipsoid::from_a_f(a, shape.given);
  if (shape.key == "b") return Ellipsoid::from_a_b(a, shape.given);
  return Ellipsoid::from_a_es(a, shape.es);
}

}  // namespace

OpResult<std::optional<Ellipsoid>> sphere_of_radius(const CheckedParams& params) {
  MERIDRA_TRY(std::optional<double> r, shape_number(params, "R"));
  if (!r.has_value()) return std::optional<Ellipsoid>();
  OpResult<Ellipsoid> sphere = Ellipsoid::sphere(*r);
  if (!sphere.ok()) return refused(params, "R", "is no sphere's radius: it must be a finite number greater than 0");
  return std::optional<Ellipsoid>(*sphere);
}

OpResult<std::optional<Ellipsoid>> shaped_ellipsoid(const CheckedParams& params, const std::optional<Ellipsoid>& base,
                                                    ShapeForm form) {
  MERIDRA_TRY(std::optional<double> a_given, shape_number(params, "a"));
  if (a_given.has_value() && !(std::isfinite(*a_given) && *a_given > 0)) {
    return refused(params, "a", "is no semi-major axis: it must be a finite number greater than 0");
  }
  const double a = a_given.value_or(base.has_value() ? base->a : kDefaultSemiMajor);
  MERIDRA_TRY(std::optional<Shape> shape, shape_of(params, a, a_given.has_value() || base.has_value()));
  if (!a_given.has_value() && !shape.has_value()) return std::optional<Ellipsoid>();
  // "a" alone keeps a base's eccentricity and is a sphere without one.
  const double es = shape.has_value() ? shape->es : (base.has_value() ? base->es : 0.0);
  OpResult<Ellipsoid> figure = Ellipsoid::from_a_es(a, es);
  if (form == ShapeForm::AsWritten && shape.has_value()) {
    figure = as_written(a, *shape);
  } else if (form == ShapeForm::AsWritten && base.has_value() && base->literal_rf.has_value()) {
    // "+ellps=bessel +a=..." keeps Bessel's stated flattening on the new axis.
    figure = Ellipsoid::from_a_rf(a, *base->literal_rf);
  }
  // A semi-minor axis so small that 2f - f² rounds to 1 is the one way left to an eccentricity of 1.
  if (!figure.ok()) return refused(params, shape.has_value() ? shape->key : "a", "makes no ellipsoid");
  return std::optional<Ellipsoid>(*figure);
}

OpError unknown_ellipsoid_name(const ParamList& params) {
  return OpError(OpErrorKind::InvalidEllipsoid, written_param(params, "ellps") + " names no built-in ellipsoid");
}

}  // namespace meridra::engine
