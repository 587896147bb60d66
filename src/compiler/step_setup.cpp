#include "compiler/step_setup.hpp"

#include <algorithm>
#include <cmath>

#include "common/unicode.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/checked_params.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/dms.hpp"
#include "compiler/pipeline_opt.hpp"
#include "projections/registry.hpp"
#include "transformations/registry.hpp"

namespace meridra::engine {

namespace {

struct CommonParams {
  double lam0 = 0, phi0 = 0, x0 = 0, y0 = 0, z0 = 0, k0 = 1;
  bool lam0_given = false, phi0_given = false, k0_given = false;  // read from the text, not defaulted
  double to_meter = 1, vto_meter = 1;
  bool over = false, geoc = false;
  std::optional<double> lon_wrap_center;
  double from_greenwich = 0;
};

// A common parameter that cannot be used, named as written.
common::Err<OpError> unusable(const ParamList& params, std::string_view key, std::string_view why) {
  return common::Err{OpError(OpErrorKind::IllegalArgValue, written_param(params, key) + " " + std::string(why))};
}

// A unit factor from "to_meter" (a number or a quotient "n/d") or, failing that, a listed "units" name.
OpResult<double> read_unit(const ParamList& params, std::string_view factor_key, std::string_view name_key) {
  const ParamEntry* factor = params.find(factor_key);
  std::string_view text = factor && factor->value ? common::trim_unicode_whitespace(*factor->value) : "";
  if (!text.empty()) {
    constexpr std::string_view kNoFactor = "is no unit factor: metres per unit, greater than 0, or a quotient \"n/d\"";
    std::optional<LeadingNumber> num = parse_leading_number(text);
    if (!num) return unusable(params, factor_key, kNoFactor);
    double value = num->value;
    if (num->length < text.size() && text[num->length] == '/') {
      std::optional<LeadingNumber> den = parse_leading_number(text.substr(num->length + 1));
      if (!den || den->value == 0) return unusable(params, factor_key, kNoFactor);
      value /= den->value;
    }
    if (!(value > 0)) return unusable(params, factor_key, kNoFactor);
    return value;
  }
  if (const ParamEntry* name = params.find(name_key)) {
    const LinearUnitDef* unit = linear_unit_by_name(name->value.value_or(std::string()));
    // An unknown unit name must not silently mean metres: the coordinates would come out wrong.
    if (unit == nullptr) return unusable(params, name_key, "names no built-in linear unit");
    return unit->factor;
  }
  return 1.0;
}

OpResult<CommonParams> read_common_params(const CheckedParams& params) {
  CommonParams c;
  const std::optional<double> lam0 = params.get_angle("lon_0"), phi0 = params.get_angle("lat_0");
  c.lam0 = lam0.value_or(0.0);
  c.lam0_given = lam0.has_value();
  c.phi0 = phi0.value_or(0.0);
  c.phi0_given = phi0.has_value();
  c.x0 = params.get_f64("x_0").value_or(0.0);
  c.y0 = params.get_f64("y_0").value_or(0.0);
  c.z0 = params.get_f64("z_0").value_or(0.0);
  std::optional<double> k = params.get_f64("k_0");
  if (!k) k = params.get_f64("k");
  c.k0 = k.value_or(1.0);
  c.k0_given = k.has_value();
  MERIDRA_TRY(c.to_meter, read_unit(params.list(), "to_meter", "units"));
  MERIDRA_TRY(c.vto_meter, read_unit(params.list(), "vto_meter", "vunits"));
  c.over = params.get_bool("over");
  c.geoc = params.get_bool("geoc");
  if (const ParamEntry* wrap = params.list().find("lon_wrap")) {
    double center = 0;
    if (wrap->value && !common::trim_unicode_whitespace(*wrap->value).empty()) {
      OpResult<double> angle = dms_to_rad(*wrap->value);
      if (!angle.ok()) return unusable(params.list(), "lon_wrap", "is no longitude to centre the output on");
      center = *angle;
    }
    if (!std::isfinite(center) || !(std::fabs(center) < 62.83185307179586)) {
      return unusable(params.list(), "lon_wrap", "is no longitude to centre the output on");
    }
    c.lon_wrap_center = center;
  }
  if (const ParamEntry* pm = params.list().find("pm")) {
    std::string value = pm->value.value_or(std::string());
    OpResult<double> offset = prime_meridian_offset(value);
    if (!offset.ok()) offset = dms_to_rad(value);
    // An unreadable prime meridian must not silently mean Greenwich.
    if (!offset.ok()) return unusable(params.list(), "pm", "is neither a prime meridian's name nor a finite angle");
    c.from_greenwich = *offset;
  }
  return c;
}

void set_units_and_meridian(Pj& pj, const CommonParams& c) {
  pj.to_meter = c.to_meter;
  pj.fr_meter = 1 / c.to_meter;
  pj.vto_meter = c.vto_meter;
  pj.vfr_meter = 1 / c.vto_meter;
  pj.from_greenwich = c.from_greenwich;
}

Pj projection_step(std::string_view keyword, const Ellipsoid& el, CommonParams c, OperationSetup setup) {
  Pj pj;
  if (setup.lam0) c.lam0 = *setup.lam0;
  if (setup.k0) c.k0 = *setup.k0;
  if (setup.x0) c.x0 = *setup.x0;
  if (setup.y0) c.y0 = *setup.y0;
  if (setup.phi0) c.phi0 = *setup.phi0;
  pj.companion = std::move(setup.ad);
  pj.operation = std::move(setup.operation);
  pj.ellipsoid = el;
  pj.lam0 = c.lam0;
  pj.phi0 = c.phi0;
  pj.x0 = c.x0;
  pj.y0 = c.y0;
  pj.z0 = c.z0;
  pj.k0 = c.k0;
  set_units_and_meridian(pj, c);
  pj.over = setup.over.value_or(c.over);
  pj.geoc = c.geoc;
  pj.lon_wrap_center = c.lon_wrap_center;
  pj.is_latlong = setup.is_latlong;
  pj.left = setup.left;
  pj.right = setup.right;
  pj.op_name = std::string(keyword);
  return pj;
}

Pj transformation_step(std::string_view keyword, const Ellipsoid& el, const CommonParams& c,
                       TransformationSetup setup) {
  Pj pj;
  pj.operation = std::move(setup.operation);
  pj.left = setup.left;
  pj.right = setup.right;
  pj.ellipsoid = el;
  pj.lon_wrap_center = c.lon_wrap_center;
  pj.op_name = std::string(keyword);
  if (keyword == "cart" || keyword == "geocent") {
    // The step frames run around geocentric conversions: central meridian, units and prime meridian apply.
    pj.lam0 = c.lam0;
    set_units_and_meridian(pj, c);
    pj.over = c.over;
  } else {
    pj.bypass_prepare_finalize = true;
    if (keyword == "axisswap") pj.axisswap_order = probe_axisswap_order(*pj.operation);
  }
  return pj;
}

// The parameters as a projection's constructor reads them, with each key it asks for noted once, and
// the keys it reads as angles or numbers noted apart.
class AskedParams final : public ParamSource {
 public:
  AskedParams(const ParamSource& inner, ProjectionTrace& trace) noexcept : inner_(inner), trace_(trace) {}

  std::optional<double> get_angle(std::string_view key) const override {
    return note(key, &trace_.asked_angles).get_angle(key);
  }
  std::optional<double> get_f64(std::string_view key) const override {
    return note(key, &trace_.asked_numbers).get_f64(key);
  }
  std::optional<std::int64_t> get_i64(std::string_view key) const override {
    return note(key, &trace_.asked_numbers).get_i64(key);
  }
  std::optional<std::string> get_str(std::string_view key) const override { return note(key).get_str(key); }
  bool get_bool(std::string_view key) const override { return note(key).get_bool(key); }
  bool has(std::string_view key) const override { return note(key).has(key); }

 private:
  static void add_once(std::vector<std::string>& keys, std::string_view key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.emplace_back(key);
  }

  const ParamSource& note(std::string_view key, std::vector<std::string>* kind = nullptr) const {
    add_once(trace_.asked, key);
    if (kind != nullptr) add_once(*kind, key);
    return inner_;
  }

  const ParamSource& inner_;
  ProjectionTrace& trace_;
};

// What the frame hands the projection's constructor; with a trace, its reads of each are noted there.
ProjectionContext context_of(const Ellipsoid& ellipsoid, const ParamSource& params, const CommonParams& c,
                             ProjectionTrace* trace) {
  return ProjectionContext{ellipsoid,
                           params,
                           ContextValue(c.phi0, trace != nullptr ? &trace->phi0_read : nullptr, c.phi0_given),
                           ContextValue(c.k0, trace != nullptr ? &trace->k0_read : nullptr, c.k0_given),
                           ContextValue(c.lam0, trace != nullptr ? &trace->lam0_read : nullptr, c.lam0_given),
                           ContextValue(c.x0, trace != nullptr ? &trace->x0_read : nullptr),
                           ContextValue(c.y0, trace != nullptr ? &trace->y0_read : nullptr)};
}

// An operation whose origin parameters are its own and whose constructor refuses an unreadable one as
// missing: "topocentric" (X_0, Y_0, Z_0 or lon_0, lat_0, h_0). Its refusal stands; any other unreadable
// number still fails the step once the constructor is done.
bool reads_its_own_origin(std::string_view keyword) { return keyword == "topocentric"; }

}  // namespace

OpResult<Pj> init_projection_traced(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                                    ProjectionTrace& trace) {
  const CheckedParams checked(params);
  MERIDRA_TRY(CommonParams c, read_common_params(checked));
  MERIDRA_CHECK(checked.status());
  if (!projections::is_projection_keyword(keyword)) {
    return common::Err{OpError(OpErrorKind::InvalidOp, "unknown projection \"" + std::string(keyword) + "\"")};
  }
  trace = ProjectionTrace{};
  // Room for what a projection asks for (a dozen keys at most), made once rather than grown key by key.
  trace.asked.reserve(16);
  trace.asked_angles.reserve(8);
  const AskedParams asked(checked, trace);
  ProjectionContext ctx = context_of(ellipsoid, asked, c, &trace);
  MERIDRA_TRY(OperationSetup setup, projections::projection_by_name(keyword, ctx));
  MERIDRA_CHECK(checked.status());
  trace.lam0_fixed = setup.lam0.has_value();
  trace.phi0_fixed = setup.phi0.has_value();
  trace.k0_fixed = setup.k0.has_value();
  trace.x0_fixed = setup.x0.has_value();
  trace.y0_fixed = setup.y0.has_value();
  return projection_step(keyword, ellipsoid, c, std::move(setup));
}

bool is_operation_keyword(std::string_view keyword) {
  return projections::is_projection_keyword(keyword) || transformations::is_transformation_keyword(keyword);
}

OpResult<Pj> init_common_params(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                                const FileProvider& files) {
  // Every number the set-up reads goes through `checked`. One that does not read fails the step with
  // kind IllegalArgValue once the constructor is done, whatever the constructor made of its absence (a default, or a
  // missing-parameter error that would hide the cause).
  const CheckedParams checked(params);
  MERIDRA_TRY(CommonParams c, read_common_params(checked));
  const bool own_origin = reads_its_own_origin(keyword);
  if (!own_origin) MERIDRA_CHECK(checked.status());
  // Named, since a misspelt or foreign method name is the usual cause and the fixed text does not say so.
  if (!is_operation_keyword(keyword)) {
    return common::Err{
        OpError(OpErrorKind::InvalidOp, "unknown projection or operation \"" + std::string(keyword) + "\"")};
  }
  ProjectionContext ctx = context_of(ellipsoid, checked, c, nullptr);
  OpResult<OperationSetup> proj = projections::projection_by_name(keyword, ctx);
  if (proj.ok() || proj.error().kind() != OpErrorKind::InvalidOp) {
    MERIDRA_CHECK(checked.status());
    MERIDRA_TRY(OperationSetup setup, std::move(proj));
    return projection_step(keyword, ellipsoid, c, std::move(setup));
  }
  TransformationContext tctx{ellipsoid, checked, files};
  OpResult<TransformationSetup> transformation = transformations::transformation_by_name(keyword, tctx);
  if (own_origin && !transformation.ok()) return common::Err{std::move(transformation).error()};
  MERIDRA_CHECK(checked.status());
  MERIDRA_TRY(TransformationSetup setup, std::move(transformation));
  return transformation_step(keyword, ellipsoid, c, std::move(setup));
}

}  // namespace meridra::engine
