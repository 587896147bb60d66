#include "crs/epsg_projection.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/folded_name_index.hpp"
#include "crs/epsg_method_parameters.hpp"
#include "crs/name_tables.hpp"
#include "crs/per_method.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/key_marks.hpp"

namespace meridra::crs {
namespace {

struct ParameterRow {
  std::string_view parameter;
  std::string_view key;
};

constexpr ParameterRow kParameters[] = {
    {"Latitude of natural origin", "lat_0"},
    {"Latitude of false origin", "lat_0"},
    {"Latitude of projection centre", "lat_0"},
    {"Latitude of topocentric origin", "lat_0"},
    {"Longitude of natural origin", "lon_0"},
    {"Longitude of false origin", "lon_0"},
    {"Longitude of origin", "lon_0"},
    {"Longitude of topocentric origin", "lon_0"},
    {"Longitude of projection centre", "lonc"},
    {"Latitude of standard parallel", "lat_ts"},
    {"Latitude of true scale", "lat_ts"},
    {"Latitude of pseudo standard parallel", "lat_ts"},
    {"Latitude of 1st standard parallel", "lat_1"},
    {"Latitude of 1st point", "lat_1"},
    {"Latitude of 2nd standard parallel", "lat_2"},
    {"Latitude of 2nd point", "lat_2"},
    {"Longitude of 1st point", "lon_1"},
    {"Longitude of 2nd point", "lon_2"},
    {"Azimuth of initial line", "alpha"},
    {"Azimuth at projection centre", "alpha"},
    {"Co-latitude of cone axis", "alpha"},
    {"Angle from Rectified to Skew Grid", "gamma"},
    {"Scale factor at natural origin", "k_0"},
    {"Ellipsoid scaling factor", "k_0"},
    {"Scale factor on initial line", "k"},
    {"Scale factor at projection centre", "k"},
    {"Scale factor on pseudo standard parallel", "k"},
    {"False easting", "x_0"},
    {"Easting at false origin", "x_0"},
    {"Easting at projection centre", "x_0"},
    {"False northing", "y_0"},
    {"Northing at false origin", "y_0"},
    {"Northing at projection centre", "y_0"},
    {"Satellite height", "h"},
    {"Viewpoint height", "h"},
    {"Projection plane origin height", "h_0"},
    {"Peg point height", "h_0"},
    {"Peg point latitude", "plat_0"},
    {"Peg point longitude", "plon_0"},
    {"Peg point heading", "phdg_0"},
    {"Geocentric X topocentric origin", "X_0"},
    {"Geocentric Y topocentric origin", "Y_0"},
    {"Geocentric Z topocentric origin", "Z_0"},
};

// Methods whose first standard parallel is a latitude of true scale, not a cone's first parallel (the
// dataset names the polar stereographic's "Latitude of standard parallel"; a WKT1 text may call it the
// first standard parallel).
constexpr std::string_view kTrueScaleMethods[] = {
    "Mercator (2SP)",
    "Mercator (variant B)",
    "Equidistant Cylindrical",
    "Equidistant Cylindrical (Spherical)",
    "Lambert Cylindrical Equal Area",
    "Lambert Cylindrical Equal Area (Spherical)",
    "Polar Stereographic (variant B)",
    "Polar Stereographic (variant C)",
};

constexpr std::string_view kAngleKeys[] = {"lonc",   "lat_0",  "lon_0",  "lat_1",  "lat_2", "lon_1", "lon_2",
                                           "alpha",  "gamma",  "lat_ts", "plat_0", "plon_0", "phdg_0", "azi"};
constexpr std::string_view kLengthKeys[] = {"h", "x_0", "y_0", "h_0", "X_0", "Y_0", "Z_0"};

// The Belgian Lambert turns the grid about the cone's apex by 29.2985 arc-seconds: EPSG's
// theta' = n (lambda - lambda_F) - a. That is the plain Lambert 2SP with its longitude of origin moved
// east by a / n, which is how PROJ can say it.
constexpr double kBelgianRotationDegrees = 29.2985 / 3600.0;

// The methods with a rule of their own, by EPSG code.
constexpr std::uint32_t kPolarStereographicB = 9829;
constexpr std::uint32_t kPolarStereographicC = 9830;
constexpr std::uint32_t kBelgianLambert = 9803;
constexpr std::uint32_t kPseudoMercator = 1024;

// The grids that count westward (and southward) from their false origin: EPSG's W = FE - E' and
// S = FN - N', with E' and N' the method's north-orientated offsets.
struct OrientatedMethod {
  std::uint32_t code;
  FalseOriginSigns signs;
};
constexpr OrientatedMethod kOrientatedMethods[] = {
    {9808, {-1, -1}},  // Transverse Mercator (South Orientated)
    {9826, {-1, 1}},   // Lambert Conic Conformal (West Orientated)
    {9828, {-1, -1}},  // Bonne (South Orientated)
};

// The radius of the parallel phi (degrees) on the ellipsoid: a m = a cos(phi) / sqrt(1 - e^2 sin^2(phi)).
double parallel_radius(double phi_degrees, double a, double es) {
  const double phi = phi_degrees * engine::kDegToRad;
  const double s = std::sin(phi);
  return a * std::cos(phi) / std::sqrt(1 - es * s * s);
}

double negated(double v) { return 0.0 - v; }  // 0 stays +0, which the texts write as "0"

// Asked for each key of every projection made: the length and first letter of a slotted key tell most
// keys apart before their bytes are compared.
constexpr std::optional<std::size_t> slot_index(std::string_view key) {
  for (std::size_t i = 0; i < kProjSlotKeys.size(); ++i) {
    const std::string_view slotted = kProjSlotKeys[i];
    if (slotted.size() == key.size() && slotted.front() == key.front() && slotted == key) return i;
  }
  return std::nullopt;
}

// The slots a projection's rules reach for by name.
constexpr std::size_t kLat0Slot = *slot_index("lat_0");
constexpr std::size_t kLon0Slot = *slot_index("lon_0");
constexpr std::size_t kLatTsSlot = *slot_index("lat_ts");
constexpr std::size_t kX0Slot = *slot_index("x_0");
constexpr std::size_t kY0Slot = *slot_index("y_0");

// The cone constant n of the Lambert conic conformal with two standard parallels (degrees), EPSG's
// n = (ln m1 - ln m2) / (ln t1 - ln t2); sin(phi1) when they coincide.
double lambert_cone_constant(double lat1_degrees, double lat2_degrees, double e) {
  const double phi1 = lat1_degrees * engine::kDegToRad;
  const double phi2 = lat2_degrees * engine::kDegToRad;
  const auto m = [e](double phi) {
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1 - e * e * s * s);
  };
  const auto t = [e](double phi) {
    const double s = std::sin(phi);
    return std::tan(engine::kQuarterPi - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
  };
  if (std::fabs(phi1 - phi2) < 1e-10) return std::sin(phi1);
  return (std::log(m(phi1)) - std::log(m(phi2))) / (std::log(t(phi1)) - std::log(t(phi2)));
}

bool flag_present(std::string_view flag, const std::vector<ProjParam>& params) {
  const std::size_t eq = flag.find('=');
  const std::string_view key = flag.substr(0, eq);
  for (const ProjParam& p : params) {
    if (p.key != key) continue;
    if (eq == std::string_view::npos) return true;
    return p.value.has_value() && *p.value == flag.substr(eq + 1);
  }
  return false;
}

std::size_t flag_count(std::string_view flags) {
  std::size_t n = 0;
  bool in_word = false;
  for (char c : flags) {
    const bool blank = c == ' ' || c == '\t';
    if (!blank && !in_word) ++n;
    in_word = !blank;
  }
  return n;
}

template <class F>
void for_each_flag(std::string_view flags, F&& f) {
  while (!flags.empty()) {
    const std::size_t start = flags.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    flags.remove_prefix(start);
    const std::size_t end = flags.find_first_of(" \t");
    f(flags.substr(0, end));
    flags.remove_prefix(end == std::string_view::npos ? flags.size() : end);
  }
}

}  // namespace

bool projects_on_semi_major_sphere(const Conversion& conversion) {
  if (conversion.method != "merc") return false;
  // A WKT may name the method with underscores for blanks (its WKT1 name) and keep that name.
  std::string name = conversion.name;
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  const EpsgMethod* m = epsg_method_by_name(name);
  return m != nullptr && m->code == kPseudoMercator;
}

std::optional<ProjProjection> proj_projection_for_method(std::string_view method_name) {
  const EpsgMethod* m = epsg_method_by_name(method_name);
  if (m == nullptr) return std::nullopt;
  return m->projection;
}

namespace {

// The methods of each projection keyword, in table order: every PROJ text read asks for its keyword's.
const std::vector<const EpsgMethod*>* methods_of_keyword(std::string_view keyword) {
  // Never destroyed: a transformer may be built while the interpreter exits.
  static const auto* const by_keyword = [] {
    auto* index = new std::unordered_map<std::string_view, std::vector<const EpsgMethod*>>();
    for (const EpsgMethod& m : epsg_methods()) (*index)[m.projection.name].push_back(&m);
    return index;
  }();
  const auto it = by_keyword->find(keyword);
  return it == by_keyword->end() ? nullptr : &it->second;
}

}  // namespace

const EpsgMethod* epsg_method_for_projection(std::string_view keyword, const std::vector<ProjParam>& params) {
  const EpsgMethod* best = nullptr;
  std::size_t best_flags = 0;
  const std::vector<const EpsgMethod*>* methods = methods_of_keyword(keyword);
  if (methods == nullptr) return nullptr;
  for (const EpsgMethod* method : *methods) {
    const EpsgMethod& m = *method;
    bool all = true;
    for_each_flag(m.projection.flags, [&](std::string_view flag) { all = all && flag_present(flag, params); });
    const std::size_t n = flag_count(m.projection.flags);
    if (all && (best == nullptr || n > best_flags)) {
      best = &m;
      best_flags = n;
    }
  }
  return best;
}

namespace {

// The row of the parameter table whose parameter is the name in any case: the first in table order, as a
// walk of the table finds it. Every parameter of every conversion read asks, so the table is filed by name
// once.
const ParameterRow* parameter_row_named(std::string_view name) {
  // Never destroyed: a transformer may be built while the interpreter exits.
  static const auto* const by_name =
      new common::FoldedNameIndex<ParameterRow>(kParameters, [](const ParameterRow& row) { return row.parameter; });
  return by_name->find(name);
}

}  // namespace

std::optional<std::string_view> epsg_parameter_name(std::string_view parameter_name) {
  if (const ParameterRow* row = parameter_row_named(parameter_name)) return row->parameter;
  return std::nullopt;
}

std::optional<std::string_view> epsg_parameter_spelled(std::string_view parameter_name) {
  const std::string key = parameter_name_key(parameter_name);
  for (const ParameterRow& row : kParameters) {
    if (parameter_name_key(row.parameter) == key) return row.parameter;
  }
  return std::nullopt;
}

std::optional<std::string_view> parameter_table_key(std::string_view key) {
  for (const ParameterRow& row : kParameters) {
    if (row.key == key) return row.key;
  }
  return std::nullopt;
}

namespace {

// proj_key_in_method with the method's row looked up once (nullptr: a name the table does not have).
std::string_view key_in_method(const EpsgMethod* method, std::string_view method_name, std::string_view key) {
  if (method == nullptr) return key;
  const std::string_view projection = method->projection.name;
  if (key == "lat_1") {
    for (std::string_view m : kTrueScaleMethods) {
      if (common::equals_ignore_ascii_case(m, method_name)) return "lat_ts";
    }
  }
  // Only the oblique Mercator reads the longitude of its centre as "lonc"; any other projection given
  // "lonc" alone would sit on the meridian 0.
  if (key == "lonc" && projection != "omerc") return "lon_0";
  if (key == "lon_0" && projection == "omerc") return "lonc";
  if (key == "alpha" && projection == "labrd") return "azi";
  return key;
}

// The key a parameter of the table reads as in the method (the row's own parameter name). A method of the
// table is looked up by a name that is its own in some case, and every comparison here ignores case.
std::string_view key_of_row_made(const EpsgMethod* method, std::string_view method_name, const ParameterRow& row) {
  if (common::equals_ignore_ascii_case(row.parameter, "Latitude of natural origin")) {
    // The Bonne's natural origin lies on its one standard parallel, which PROJ's bonne reads as lat_1.
    if (method != nullptr && method->projection.name == "bonne") return "lat_1";
    // The 1SP variant B has its one standard parallel at the natural origin and its grid origin at a
    // false origin elsewhere: PROJ's lat_1 and lat_0.
    if (common::equals_ignore_ascii_case(method_name, "Lambert Conic Conformal (1SP variant B)")) return "lat_1";
  }
  // The first point of a two-point method is no standard parallel.
  if (row.key == "lat_1" && !common::equals_ignore_ascii_case(row.parameter, "Latitude of 1st standard parallel")) {
    return row.key;
  }
  return key_in_method(method, method_name, row.key);
}

// Whether `p` points into the `count` objects from `first`. Pointers to anything else are ordered by
// std::less, which orders every pointer.
template <class T>
bool within(const T* p, const T* first, std::size_t count) {
  const std::less<const void*> before;
  return !before(p, first) && before(p, first + count);
}

// key_of_row_made, made once for each method of the table and every row: a conversion read asks for the
// key of each of its parameters, and for each key the parameter it is stated under, row by row.
std::string_view key_of_row(const EpsgMethod* method, std::string_view method_name, const ParameterRow& row) {
  const std::span<const EpsgMethod> methods = epsg_methods();
  constexpr std::size_t kRows = std::size(kParameters);
  static PerMethod<std::vector<std::string_view>>& keys = PerMethod<std::vector<std::string_view>>::over_methods();
  const std::optional<std::size_t> m = method_table_index(method);
  if (!m.has_value() || !within(&row, kParameters, kRows)) return key_of_row_made(method, method_name, row);
  const std::vector<std::string_view>& of_method = keys.of(*m, [&](std::size_t i) {
    std::vector<std::string_view> made(kRows);
    for (std::size_t r = 0; r < kRows; ++r) made[r] = key_of_row_made(&methods[i], methods[i].name, kParameters[r]);
    return made;
  });
  return of_method[static_cast<std::size_t>(&row - kParameters)];
}

}  // namespace

namespace {

// The functions of a method by name below with the method's row looked up once (nullptr: a name the
// table does not have); a method of the table passes its own row and name.
std::optional<std::string_view> key_for_parameter(const EpsgMethod* method, std::string_view method_name,
                                                  std::string_view parameter_name) {
  if (const ParameterRow* row = parameter_row_named(parameter_name)) return key_of_row(method, method_name, *row);
  return std::nullopt;
}

std::optional<std::string_view> key_in_method_by_any_name(const EpsgMethod* method, std::string_view method_name,
                                                          std::string_view name) {
  if (auto key = key_for_parameter(method, method_name, name)) return key;
  // The name with blanks for underscores (WKT1's spelling of an EPSG name); one without underscores was
  // looked up above as it is.
  if (name.find('_') != std::string_view::npos) {
    std::string spaced(name);
    for (char& ch : spaced) {
      if (ch == '_') ch = ' ';
    }
    if (auto key = key_for_parameter(method, method_name, spaced)) return key;
  }
  if (auto key = proj_parameter_key(name)) return key_in_method(method, method_name, *key);
  if (auto spelled = epsg_parameter_spelled(name)) return key_for_parameter(method, method_name, *spelled);
  if (auto spelled = parameter_alias_spelled(name)) {
    return key_in_method(method, method_name, *proj_parameter_key(*spelled));
  }
  if (auto key = parameter_table_key(name)) return key_in_method(method, method_name, *key);
  return std::nullopt;
}

// The rows of the parameter table that name the method's own parameters, in the order of its parameters
// and then of the table.
std::vector<const ParameterRow*> own_parameter_rows(std::uint32_t method_code) {
  std::vector<const ParameterRow*> own;
  for (std::string_view name : epsg_method_parameters(method_code)) {
    for (const ParameterRow& row : kParameters) {
      if (row.parameter == name) own.push_back(&row);
    }
  }
  return own;
}

// A method's own parameters with the key each reads as in it (key_of_row), in the order of
// own_parameter_rows.
struct OwnKey {
  std::string_view key;
  std::string_view parameter;
};
struct OwnKeys {
  bool has_own_parameters = false;  // the method lists parameters of its own
  std::vector<OwnKey> keys;
};

// The own keys of a method of the method table, filed once for each method (each parameter of each
// conversion read asks for the name of its key); none for a method that is no row of the table.
const OwnKeys* own_keys_of(const EpsgMethod* method) {
  const std::span<const EpsgMethod> methods = epsg_methods();
  static PerMethod<OwnKeys>& by_method = PerMethod<OwnKeys>::over_methods();
  const std::optional<std::size_t> index = method_table_index(method);
  if (!index.has_value()) return nullptr;
  return &by_method.of(*index, [&](std::size_t m) {
    OwnKeys own;
    own.has_own_parameters = !epsg_method_parameters(methods[m].code).empty();
    for (const ParameterRow* row : own_parameter_rows(methods[m].code)) {
      own.keys.push_back(OwnKey{key_of_row(&methods[m], methods[m].name, *row), row->parameter});
    }
    return own;
  });
}

std::optional<std::string_view> parameter_for_key(const EpsgMethod* method, std::string_view method_name,
                                                  std::string_view key) {
  const std::string_view wanted = key == "k" ? "k_0" : key;
  const auto reads_as_wanted = [wanted](std::string_view back) {
    return back == wanted || (wanted == "k_0" && back == "k");
  };
  const auto reads_back = [&](const ParameterRow& row) {
    return reads_as_wanted(key_of_row(method, method_name, row));
  };
  // An EPSG method states the key under its own parameter (a Hotine variant B's false easting is its
  // "Easting at projection centre"), and a key none of its parameters stands for under none (the pole a
  // polar stereographic variant B takes from its standard parallel).
  const OwnKeys* filed = own_keys_of(method);
  const bool has_own = filed != nullptr ? filed->has_own_parameters
                                        : method != nullptr && !epsg_method_parameters(method->code).empty();
  if (has_own) {
    if (filed != nullptr) {
      for (const OwnKey& own : filed->keys) {
        if (reads_as_wanted(own.key)) return own.parameter;
      }
    } else {
      for (const ParameterRow* row : own_parameter_rows(method->code)) {
        if (reads_back(*row)) return row->parameter;
      }
    }
    // The oblique Mercator's two-point form, which no EPSG method has, keeps the names of its points.
    if (method->projection.name != "omerc") return std::nullopt;
    for (const ParameterRow& row : kParameters) {
      if (row.parameter.ends_with(" point") && reads_back(row)) return row.parameter;
    }
    return std::nullopt;
  }
  if (const std::optional<EpsgParameter> named = proj_to_epsg_parameter(wanted)) {
    for (const ParameterRow& row : kParameters) {
      if (!common::equals_ignore_ascii_case(row.parameter, named->name)) continue;
      if (reads_back(row)) return named->name;
      break;
    }
  }
  for (const ParameterRow& row : kParameters) {
    if (reads_back(row)) return row.parameter;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> proj_key_for_parameter(std::string_view method_name, std::string_view parameter_name) {
  if (const ParameterRow* row = parameter_row_named(parameter_name)) {
    return key_of_row(epsg_method_by_name(method_name), method_name, *row);
  }
  return std::nullopt;
}

std::optional<std::string_view> parameter_key_in_method(std::string_view method_name, std::string_view name) {
  return key_in_method_by_any_name(epsg_method_by_name(method_name), method_name, name);
}

std::optional<std::string_view> parameter_key_in_method(const EpsgMethod& method, std::string_view name) {
  return key_in_method_by_any_name(&method, method.name, name);
}

std::optional<std::string_view> epsg_parameter_for_key(std::string_view method_name, std::string_view key) {
  return parameter_for_key(epsg_method_by_name(method_name), method_name, key);
}

std::optional<std::string_view> epsg_parameter_for_key(const EpsgMethod& method, std::string_view key) {
  return parameter_for_key(&method, method.name, key);
}

std::string_view proj_key_in_method(std::string_view method_name, std::string_view key) {
  return key_in_method(epsg_method_by_name(method_name), method_name, key);
}

namespace {

// The kind of a key as the tables above give it, told apart by length first, each comparison of a length
// the compiler knows: asked for each entry of every text read, and a few times more for each parameter.
constexpr ProjKeyKind kind_of_key(std::string_view key) noexcept {
  using namespace std::string_view_literals;
  switch (key.size()) {
    case 1:
      return key == "h"sv ? ProjKeyKind::Length : ProjKeyKind::Other;
    case 3:
      if (key == "azi"sv) return ProjKeyKind::Angle;
      if (key[1] == '_' && key[2] == '0') {
        for (char c : {'x', 'y', 'h', 'X', 'Y', 'Z'}) {
          if (key[0] == c) return ProjKeyKind::Length;
        }
      }
      return ProjKeyKind::Other;
    case 4:
      return key == "lonc"sv ? ProjKeyKind::Angle : ProjKeyKind::Other;
    case 5:
      if (key.starts_with("lat_"sv) || key.starts_with("lon_"sv)) {
        return key[4] == '0' || key[4] == '1' || key[4] == '2' ? ProjKeyKind::Angle : ProjKeyKind::Other;
      }
      return key == "alpha"sv || key == "gamma"sv ? ProjKeyKind::Angle : ProjKeyKind::Other;
    case 6:
      return key == "lat_ts"sv || key == "plat_0"sv || key == "plon_0"sv || key == "phdg_0"sv ? ProjKeyKind::Angle
                                                                                              : ProjKeyKind::Other;
    default:
      return ProjKeyKind::Other;
  }
}

constexpr bool every_key_of_kind(std::span<const std::string_view> keys, ProjKeyKind kind) {
  for (std::string_view key : keys) {
    if (kind_of_key(key) != kind) return false;
  }
  return true;
}

// The switch gives each table's keys their kind; that it gives no other key one, the tests show.
static_assert(every_key_of_kind(kAngleKeys, ProjKeyKind::Angle));
static_assert(every_key_of_kind(kLengthKeys, ProjKeyKind::Length));

}  // namespace

ProjKeyKind proj_key_kind(std::string_view key) { return kind_of_key(key); }

std::optional<double> EpsgProjection::slot(std::string_view key) const {
  const std::optional<std::size_t> i = slot_index(key);
  return i ? slots[*i] : std::nullopt;
}

std::vector<ProjParam> EpsgProjection::proj_params(std::string (*number_text)(double), Order order) const {
  std::vector<ProjParam> out;
  // Room for every entry at once: the flags, then one for each key given (each slot set and key listed).
  std::size_t entries = flag_count(projection.flags) + listed.size();
  for (const std::optional<double>& value : slots) entries += value.has_value() ? 1 : 0;
  out.reserve(order == Order::AsGiven ? std::max(entries, flag_count(projection.flags) + given_order.size())
                                      : entries);
  for_each_flag(projection.flags, [&](std::string_view flag) {
    const std::size_t eq = flag.find('=');
    if (eq == std::string_view::npos) {
      out.push_back(ProjParam{std::string(flag), std::nullopt});
    } else {
      out.push_back(ProjParam{std::string(flag.substr(0, eq)), std::string(flag.substr(eq + 1))});
    }
  });
  if (order == Order::AsGiven) {
    // The listed keys come in the given order; a slotted key comes once, with its last value.
    std::size_t next_listed = 0;
    for (std::string_view key : given_order) {
      if (next_listed < listed.size() && listed[next_listed].first == key) {
        out.push_back(ProjParam{std::string(key), number_text(listed[next_listed].second)});
        ++next_listed;
      } else if (const std::optional<std::size_t> i = slot_index(key); i && slots[*i]) {
        out.push_back(ProjParam{std::string(key), number_text(*slots[*i])});
      }
    }
    return out;
  }
  for (std::size_t i = 0; i < kProjSlotKeys.size(); ++i) {
    if (slots[i]) out.push_back(ProjParam{std::string(kProjSlotKeys[i]), number_text(*slots[i])});
  }
  for (const auto& [key, value] : listed) out.push_back(ProjParam{std::string(key), number_text(value)});
  return out;
}

bool epsg_projection_needs_ellipsoid(std::string_view method_name) {
  const EpsgMethod* method = epsg_method_by_name(method_name);
  return method != nullptr && (method->code == kBelgianLambert || method->code == kPolarStereographicC);
}

namespace {

FalseOriginSigns false_origin_signs_of(const EpsgMethod* method) {
  if (method == nullptr) return {};
  for (const OrientatedMethod& m : kOrientatedMethods) {
    if (m.code == method->code) return m.signs;
  }
  return {};
}

FalseOrigin proj_false_origin_of(const EpsgMethod* method, FalseOrigin own, std::optional<double> lat_ts, double a,
                                 double es) {
  if (method != nullptr && method->code == kPolarStereographicC && lat_ts) {
    // The variant C has its false origin where the standard parallel crosses the longitude of origin,
    // rho_F = a m_F from the pole: N = N_F - rho_F + rho cos(dlambda) about the south pole and
    // N = N_F + rho_F - rho cos(dlambda) about the north pole. The polar stereographic with that standard
    // parallel puts its own origin on the pole, so its false northing is N_F -/+ rho_F.
    const double rho_f = parallel_radius(*lat_ts, a, es);
    return {own.x, *lat_ts < 0 ? own.y - rho_f : own.y + rho_f};
  }
  const FalseOriginSigns signs = false_origin_signs_of(method);
  return {signs.x < 0 ? negated(own.x) : own.x, signs.y < 0 ? negated(own.y) : own.y};
}

}  // namespace

FalseOrigin proj_false_origin(std::string_view method_name, FalseOrigin own, std::optional<double> lat_ts, double a,
                              double es) {
  return proj_false_origin_of(epsg_method_by_name(method_name), own, lat_ts, a, es);
}

FalseOriginSigns false_origin_signs(std::string_view method_name) {
  return false_origin_signs_of(epsg_method_by_name(method_name));
}

std::optional<EpsgProjection> epsg_projection(std::string_view method_name,
                                              std::span<const std::pair<std::string_view, double>> keyed_values,
                                              const engine::Ellipsoid& ellipsoid) {
  const EpsgMethod* method = epsg_method_by_name(method_name);
  if (method == nullptr) return std::nullopt;
  return epsg_projection_of(*method, keyed_values, ellipsoid);
}

EpsgProjection epsg_projection_of(const EpsgMethod& method_row,
                                  std::span<const std::pair<std::string_view, double>> keyed_values,
                                  const engine::Ellipsoid& ellipsoid) {
  const EpsgMethod* method = &method_row;
  EpsgProjection out;
  out.projection = method->projection;
  // Room for every key given and the three a rule below may add: one allocation.
  out.given_order.reserve(keyed_values.size() + 3);
  for (const auto& [key, value] : keyed_values) {
    if (const std::optional<std::size_t> i = slot_index(key)) {
      if (!out.slots[*i]) out.given_order.push_back(kProjSlotKeys[*i]);
      out.slots[*i] = value;
    } else {
      out.given_order.push_back(key);
      out.listed.emplace_back(key, value);
    }
  }
  auto& lat_0 = out.slots[kLat0Slot];
  auto& lon_0 = out.slots[kLon0Slot];
  const auto lat_ts = out.slots[kLatTsSlot];
  if ((method->code == kPolarStereographicB || method->code == kPolarStereographicC) && !lat_0) {
    // The variants B and C name only their standard parallel; the projection is centred on the pole on
    // its side.
    lat_0 = lat_ts && *lat_ts < 0 ? -90.0 : 90.0;
    out.given_order.insert(out.given_order.begin(), "lat_0");
  }
  auto& x_0 = out.slots[kX0Slot];
  auto& y_0 = out.slots[kY0Slot];
  const FalseOrigin proj =
      proj_false_origin_of(method, {x_0.value_or(0.0), y_0.value_or(0.0)}, lat_ts, ellipsoid.a, ellipsoid.es);
  if (x_0 || proj.x != 0) {
    if (!x_0) out.given_order.push_back("x_0");
    x_0 = proj.x;
  }
  if (y_0 || proj.y != 0) {
    if (!y_0) out.given_order.push_back("y_0");
    y_0 = proj.y;
  }
  if (method->code == kBelgianLambert) {
    const auto lat_1 = out.slot("lat_1");
    const auto lat_2 = out.slot("lat_2");
    if (lat_1 && lat_2) {
      const double n = lambert_cone_constant(*lat_1, *lat_2, ellipsoid.e);
      if (std::isfinite(n) && n != 0) lon_0 = lon_0.value_or(0.0) + kBelgianRotationDegrees / n;
    }
  }
  if (method->code == kPseudoMercator) {
    // The customary text of the Pseudo-Mercator: the Mercator on the sphere of the semi-major axis, with
    // unit scale on the equator, which gives the method's coordinates to the last bit.
    out.projection = ProjProjection{"merc", ""};
    out.listed = {{"lat_ts", 0.0}, {"lon_0", lon_0.value_or(0.0)}, {"x_0", out.slot("x_0").value_or(0.0)},
                  {"y_0", out.slot("y_0").value_or(0.0)}, {"k", 1.0}};
    out.slots = {};
    out.given_order = {"lat_ts", "lon_0", "x_0", "y_0", "k"};
    out.on_semi_major_sphere = true;
  }
  return out;
}

}  // namespace meridra::crs
