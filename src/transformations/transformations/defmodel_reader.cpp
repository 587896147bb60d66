/*
 * Turns a deformation-model master file into a Defmodel with its grids loaded. create_defmodel
 * fetches the file's bytes and passes them to read_defmodel, which checks the header fields, reads
 * the components one by one through read_component, and only then loads their grids through
 * load_grid. The small helpers that read members report a missing member and one of the wrong kind
 * with the same error. Angles leave the extent reader in radians and dates become decimal years,
 * the forms in which the evaluation compares them. The ellipsoid is filled in last, by
 * create_defmodel.
 */
#include "transformations/transformations/defmodel_reader.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "engine/core/angles.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/gtx.hpp"
#include "grids/json_document.hpp"
#include "grids/ntv2.hpp"

namespace meridra::transformations {
namespace {

using engine::OpErrorKind;
using Json = nlohmann::json;

using engine::kDegToRad;

// The member under `key` (its first occurrence, the only one the reader keeps); nullptr when absent or
// when `obj` is no object.
const Json* member(const Json& obj, std::string_view key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A value that is not a string counts as absent. The pointer refers into the JSON document and
// must not outlive it.
const std::string* text_at(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// Splits at `sep` and reads the first three pieces as integers (the first may carry a sign when
// `signed_first`); anything after a third separator is not looked at.
std::optional<std::array<std::int64_t, 3>> three_integers(std::string_view s, char sep, bool signed_first) {
  std::array<std::int64_t, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = s.find(sep);
    // The first two pieces must be followed by a separator, the third need not be: "2020-01" gives
    // none, while "10:20:30:99" gives 10, 20, 30.
    if (i < 2 && end == std::string_view::npos) return std::nullopt;
    const std::string_view piece = s.substr(0, end);
    std::string_view digits = piece;
    if (signed_first && i == 0 && !digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // Requiring plain digits rules out blanks, empty pieces and fractions, so seconds written as
    // "30.5" are refused.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    auto v = common::parse_int64(piece);
    if (!v) return std::nullopt;
    out[static_cast<std::size_t>(i)] = *v;
    if (end == std::string_view::npos) break;
    s.remove_prefix(end + 1);
  }
  return out;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

engine::OpResult<double> date_at(const Json& obj, std::string_view key) {
  const std::string* t = text_at(obj, key);
  if (!t) return illegal_value();
  auto d = parse_model_date(*t);
  if (!d) return illegal_value();
  return *d;
}

engine::OpResult<Extent> read_extent(const Json* v) {
  if (!v) return illegal_value();
  const std::string* type = text_at(*v, "type");
  if (!type || *type != "bbox") return illegal_value();
  const Json* params = member(*v, "parameters");
  if (!params || !params->is_object()) return illegal_value();
  const Json* bbox = member(*params, "bbox");
  if (!bbox || !bbox->is_array() || bbox->size() != 4) return illegal_value();
  std::array<double, 4> n{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& d = (*bbox)[i];
    if (!d.is_number()) return illegal_value();
    // The file gives degrees, while points are compared with the extent in radians.
    n[i] = d.get<double>() * kDegToRad;
  }
  // Filled by position, so the order of Extent's fields has to match the order of the numbers in
  // the file.
  return Extent{n[0], n[1], n[2], n[3]};
}

engine::OpResult<PiecewiseExtrapolation> extrapolation_at(const Json& obj, std::string_view key) {
  const std::string* t = text_at(obj, key);
  if (!t) return illegal_value();
  if (*t == "zero") return PiecewiseExtrapolation::Zero;
  if (*t == "constant") return PiecewiseExtrapolation::Constant;
  if (*t == "linear") return PiecewiseExtrapolation::Linear;
  return illegal_value();
}

engine::OpResult<double> number_at(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v || !v->is_number()) return illegal_value();
  return v->get<double>();
}

engine::OpResult<TimeFunction> read_time_function(const Json* v) {
  if (!v) return illegal_value();
  const std::string* type = text_at(*v, "type");
  if (!type) return illegal_value();
  // Returned before "parameters" is looked at, because a constant function needs none; the other
  // types must have that object.
  if (*type == "constant") return TimeFunction{timefn::Constant{}};
  const Json* p = member(*v, "parameters");
  if (!p || !p->is_object()) return illegal_value();
  if (*type == "step" || *type == "reverse_step") {
    MERIDRA_TRY(const double epoch, date_at(*p, "step_epoch"));
    if (*type == "step") return TimeFunction{timefn::Step{epoch}};
    return TimeFunction{timefn::ReverseStep{epoch}};
  }
  if (*type == "velocity") {
    MERIDRA_TRY(const double epoch, date_at(*p, "reference_epoch"));
    return TimeFunction{timefn::Velocity{epoch}};
  }
  if (*type == "piecewise") {
    timefn::Piecewise f;
    MERIDRA_TRY(f.before_first, extrapolation_at(*p, "before_first"));
    MERIDRA_TRY(f.after_last, extrapolation_at(*p, "after_last"));
    const Json* nodes = member(*p, "model");
    if (!nodes || !nodes->is_array()) return illegal_value();
    // Nodes are kept in the order of the file, and one bad node refuses the whole function. An
    // empty list is accepted here.
    for (const Json& node : *nodes) {
      if (!node.is_object()) return illegal_value();
      MERIDRA_TRY(const double epoch, date_at(node, "epoch"));
      MERIDRA_TRY(const double scale, number_at(node, "scale_factor"));
      f.model.emplace_back(epoch, scale);
    }
    return TimeFunction{std::move(f)};
  }
  if (*type == "exponential") {
    timefn::Exponential f;
    MERIDRA_TRY(f.reference_epoch, date_at(*p, "reference_epoch"));
    // The end date is optional: without a text value f.end_epoch keeps its default. Once text is
    // there it must be a readable date, or the model is refused.
    if (text_at(*p, "end_epoch")) {
      MERIDRA_TRY(const double end, date_at(*p, "end_epoch"));
      f.end_epoch = end;
    }
    MERIDRA_TRY(f.relaxation_constant, number_at(*p, "relaxation_constant"));
    MERIDRA_TRY(f.before_scale_factor, number_at(*p, "before_scale_factor"));
    MERIDRA_TRY(f.initial_scale_factor, number_at(*p, "initial_scale_factor"));
    MERIDRA_TRY(f.final_scale_factor, number_at(*p, "final_scale_factor"));
    return TimeFunction{std::move(f)};
  }
  return illegal_value();
}

// Carries the grid's file name beside the component until read_defmodel has accepted the whole
// document and can load the grid.
struct CompWithFile {
  Comp comp;
  std::string filename;
};

// Reads one entry of "components" without opening its grid. All parts are required for every
// displacement type, so even a "none" component needs a file name and a time function. Whether its
// type fits the model's units is checked by the caller.
engine::OpResult<CompWithFile> read_component(const Json& v) {
  CompWithFile out;
  Comp& c = out.comp;
  MERIDRA_TRY(c.extent, read_extent(member(v, "extent")));
  const std::string* type = text_at(v, "displacement_type");
  if (!type) return illegal_value();
  if (*type == "none") {
    c.displacement_type = DisplacementType::None;
  } else if (*type == "horizontal") {
    c.displacement_type = DisplacementType::Horizontal;
  } else if (*type == "vertical") {
    c.displacement_type = DisplacementType::Vertical;
  } else if (*type == "3d") {
    c.displacement_type = DisplacementType::ThreeD;
  } else {
    return illegal_value();
  }
  // Must be present as text, but its value is not used; the same holds for the "type" of the
  // spatial model below.
  if (!text_at(v, "uncertainty_type")) return illegal_value();
  const Json* spatial = member(v, "spatial_model");
  if (!spatial || !spatial->is_object() || !text_at(*spatial, "type")) return illegal_value();
  const std::string* interp = text_at(*spatial, "interpolation_method");
  if (!interp) return illegal_value();
  if (*interp == "bilinear") {
    c.interp = SpatialInterpolation::Bilinear;
  } else if (*interp == "geocentric_bilinear") {
    c.interp = SpatialInterpolation::GeocentricBilinear;
  } else {
    return illegal_value();
  }
  const std::string* filename = text_at(*spatial, "filename");
  if (!filename) return illegal_value();
  out.filename = *filename;
  MERIDRA_TRY(c.time_function, read_time_function(member(v, "time_function")));
  return out;
}

// An NTv2 grid holds (latitude, longitude-east) shifts in arc-seconds, while the model reads band 0 as the
// east and band 1 as the north offset in its own unit. Only a horizontal component of a model in degrees
// can take it, with its bands swapped and scaled; every other use is refused.
engine::OpResult<grids::GridSet> ntv2_as_degree_offsets(grids::GridSet set, DisplacementType type, bool degrees) {
  if (type != DisplacementType::Horizontal || !degrees || set.bands.size() != 2) {
    return op_error(OpErrorKind::FileNotFoundOrInvalid);
  }
  std::swap(set.bands[0], set.bands[1]);
  for (grids::GridBand& band : set.bands) {
    // Arc-seconds to degrees: 1.8 becomes 0.0005. The evaluation later turns degrees into radians,
    // so the values must not be converted to radians here.
    for (float& v : band.values) v = static_cast<float>(static_cast<double>(v) / 3600.0);
    band.semantics.unit = grids::BandUnit::Degree;
  }
  set.bands[0].semantics.role = grids::BandRole::LongitudeOffset;
  set.bands[1].semantics.role = grids::BandRole::LatitudeOffset;
  return set;
}

// GeoTIFF first, then NTv2 (its first grid set), then GTX, whose error stands.
engine::OpResult<grids::GridSet> load_grid(const engine::FileProvider& files, const std::string& name,
                                           DisplacementType type, bool degrees) {
  const auto bytes = files.get(name);
  if (!bytes) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  const std::span<const std::uint8_t> data(*bytes);
  // A reader that fails only means that the next format is tried, and its error is dropped. Once
  // the bytes read as NTv2 with at least one set, the answer is final: if ntv2_as_degree_offsets
  // refuses the set, GTX is not tried.
  if (auto tiff = grids::read_geotiff(data, name); tiff.ok()) return std::move(tiff).value();
  if (auto ntv2 = grids::read_ntv2(data, name); ntv2.ok() && !ntv2->empty()) {
    return ntv2_as_degree_offsets(std::move(ntv2->front()), type, degrees);
  }
  return grids::read_gtx(data, name);
}

}  // namespace

// Turns "year-month-dayThour:minute:second", with or without a final Z, into a decimal year: the
// year plus the share of it already gone. 2020-07-01T00:00:00Z is day 183 of a leap year, so 182 *
// 86400 / 31622400 = 0.49727 and the result is about 2020.49727. The time part cannot be left out.
std::optional<double> parse_model_date(std::string_view text) {
  const std::size_t t_at = text.find('T');
  if (t_at == std::string_view::npos) return std::nullopt;
  const std::string_view date = text.substr(0, t_at);
  std::string_view time = text.substr(t_at + 1);
  if (!time.empty() && time.back() == 'Z') time.remove_suffix(1);
  const auto ymd = three_integers(date, '-', true);
  const auto hms = three_integers(time, ':', false);
  if (!ymd || !hms) return std::nullopt;
  const auto [year, month, day] = *ymd;
  const auto [hour, minute, second] = *hms;
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = is_leap(year);
  if (year < 1582 || month < 1 || month > 12 || day < 1) return std::nullopt;
  // Indexes kDays with m - 1, so it may be called only once the month is known to be 1 to 12.
  auto days_in = [&](std::int64_t m) { return kDays[static_cast<std::size_t>(m - 1)] + (m == 2 && leap ? 1 : 0); };
  // No lower bounds are needed for the time, since three_integers takes no sign there. Second 60
  // is let through for leap seconds: 2019-12-31T23:59:60 gives 31536000 / 31536000 and so exactly
  // 2020.
  if (day > days_in(month) || hour >= 24 || minute >= 60 || second > 60) return std::nullopt;
  std::int64_t day_of_year = day;
  for (std::int64_t m = 1; m < month; ++m) day_of_year += days_in(m);
  const double seconds = static_cast<double>((day_of_year - 1) * 86400 + hour * 3600 + minute * 60 + second);
  return static_cast<double>(year) + seconds / (leap ? 31622400.0 : 31536000.0);
}

// Checks the whole document before touching a grid file, so a mistake in the JSON is reported
// ahead of a missing grid. The returned model still has a, b and es at zero; the caller must set
// them before evaluating.
engine::OpResult<Defmodel> read_defmodel(std::string_view text, const engine::FileProvider& files) {
  if (!common::is_valid_utf8(text)) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  // A key written twice keeps its first value; no byte-order mark may precede the document.
  MERIDRA_TRY(const Json doc, grids::read_json_document(text, grids::JsonRules{}));
  if (!doc.is_object()) return illegal_value();
  for (const char* key : {"file_type", "format_version", "source_crs", "target_crs", "definition_crs"}) {
    if (!text_at(doc, key)) return illegal_value();
  }
  if (*text_at(doc, "definition_crs") != *text_at(doc, "source_crs")) return illegal_value();

  Defmodel m;
  const std::string* h_unit = text_at(doc, "horizontal_offset_unit");
  // A missing unit or method is accepted at this point and refused only when a component needs it,
  // so a purely vertical model can leave out the horizontal entries. An unknown word is refused at
  // once.
  if (h_unit && *h_unit != "metre" && *h_unit != "degree") return illegal_value();
  m.is_unit_degree = h_unit && *h_unit == "degree";
  const std::string* v_unit = text_at(doc, "vertical_offset_unit");
  if (v_unit && *v_unit != "metre") return illegal_value();
  const std::string* h_method = text_at(doc, "horizontal_offset_method");
  if (h_method && *h_method != "addition" && *h_method != "geocentric") return illegal_value();
  m.is_addition = !h_method || *h_method == "addition";

  MERIDRA_TRY(m.extent, read_extent(member(doc, "extent")));
  const Json* time_extent = member(doc, "time_extent");
  if (!time_extent || !time_extent->is_object()) return illegal_value();
  MERIDRA_TRY(m.time_first, date_at(*time_extent, "first"));
  MERIDRA_TRY(m.time_last, date_at(*time_extent, "last"));

  const Json* list = member(doc, "components");
  if (!list || !list->is_array()) return illegal_value();
  // Runs parallel to m.components: entry i names the grid of component i, so both lists must grow
  // together.
  std::vector<std::string> filenames;
  for (const Json& item : *list) {
    MERIDRA_TRY(auto c, read_component(item));
    const DisplacementType type = c.comp.displacement_type;
    const bool horizontal = type == DisplacementType::Horizontal || type == DisplacementType::ThreeD;
    if (horizontal && (!h_unit || !h_method)) return illegal_value();
    if ((type == DisplacementType::ThreeD || type == DisplacementType::Vertical) && !v_unit) return illegal_value();
    // The geocentric form turns node offsets into vectors in metres, which offsets in degrees
    // cannot be.
    if (c.comp.interp == SpatialInterpolation::GeocentricBilinear && m.is_unit_degree) return illegal_value();
    m.components.push_back(std::move(c.comp));
    filenames.push_back(std::move(c.filename));
  }
  // Degrees are added to longitude and latitude; there is no geocentric form of them.
  if (m.is_unit_degree && (!h_method || *h_method != "addition")) return illegal_value();

  // Components of type None keep an empty grid and their file is never requested; add_component
  // skips them. For the others, one grid that cannot be loaded fails the whole model.
  for (std::size_t i = 0; i < m.components.size(); ++i) {
    Comp& c = m.components[i];
    if (c.displacement_type == DisplacementType::None) continue;
    MERIDRA_TRY(auto grid, load_grid(files, filenames[i], c.displacement_type, m.is_unit_degree));
    c.grid = std::move(grid);
  }
  return m;
}

SetupResult create_defmodel(const engine::TransformationContext& ctx) {
  const auto name = ctx.params.get_str("model");
  if (!name) return op_error(OpErrorKind::MissingParam);
  const auto bytes = ctx.files.get(*name);
  if (!bytes) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  // Only a view into bytes, which therefore has to stay alive until read_defmodel returns.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  MERIDRA_TRY(Defmodel m, read_defmodel(text, ctx.files));
  // The master file's reader does not set the ellipsoid. Left at zero, it would make the addition
  // method in defmodel_eval divide by zero for offsets in metres.
  m.a = ctx.ellipsoid.a;
  m.b = ctx.ellipsoid.b;
  m.es = ctx.ellipsoid.es;
  return make_setup(std::move(m), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
