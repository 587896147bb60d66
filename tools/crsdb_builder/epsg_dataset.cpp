/*
 * Loads the epsg_* tables through one SQL session into the maps and vectors of an EpsgDataset.
 * Small converters turn loosely typed SQL values into numbers, codes, texts and flags, and each
 * query's callback files its rows under their codes. The queries ask for no order, so lists whose
 * order matters are sorted here after they are read. Operations have to be loaded before their
 * parameter values and path steps, which are attached to operations already in the map.
 */
#include "epsg_dataset.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"

namespace meridra::crsdb_builder {
namespace {

using Row = std::span<const Value>;

// Text is parsed too, so a numeric column stored as text still gives its number. Null gives
// nullopt, which keeps an unknown value apart from a real 0.
std::optional<double> number(const Value& v) {
  if (v.is_integer()) return static_cast<double>(v.as_integer());
  if (v.is_float()) return v.as_float();
  if (v.is_text()) return common::parse_double(v.text_bytes());
  return std::nullopt;
}

// A float counts as a code only if it survives the trip to an integer and back: 4326.0 gives 4326,
// while 4326.5 comes back as another number and gives nullopt.
std::optional<Code> code(const Value& v) {
  if (v.is_integer()) return v.as_integer();
  if (v.is_float() && v.as_float() == static_cast<double>(common::saturating_cast<Code>(v.as_float()))) {
    return common::saturating_cast<Code>(v.as_float());
  }
  if (v.is_text()) return common::parse_int64(v.text_bytes());
  return std::nullopt;
}

// For keys and required references. A null or unreadable value becomes 0, so such keys share the
// entry 0.
Code code_or_zero(const Value& v) { return code(v).value_or(0); }

std::string text(const Value& v) {
  if (v.is_null()) return "";
  if (v.is_text()) return std::string(v.text_bytes());
  return v.display_text();
}

// Treats null and empty text alike, so callers need only one test for absence.
std::optional<std::string> nonempty_text(const Value& v) {
  std::string t = text(v);
  if (t.empty()) return std::nullopt;
  return t;
}

// Null or unreadable counts as false; any nonzero code is true.
bool flag(const Value& v) { return code(v).value_or(0) != 0; }

}  // namespace

BuildResult<EpsgDataset> read_epsg_dataset(SqlSession& source) {
  EpsgDataset d;
  MERIDRA_CHECK(source.query(
      "SELECT uom_code, unit_of_meas_name, unit_of_meas_type, target_uom_code, factor_b, "
      "factor_c "
      "FROM epsg_unitofmeasure",
      [&](Row r) {
        // Here and in the callbacks below, r is indexed by place in the SELECT list and the braces
        // fill the struct's fields in declaration order. Changing the order of either means
        // changing the other, because neighbouring fields often share a type and a swap would
        // still compile.
        d.units[code_or_zero(r[0])] = {text(r[1]), text(r[2]), code_or_zero(r[3]), number(r[4]), number(r[5])};
      }));
  MERIDRA_CHECK(source.query("SELECT ellipsoid_code, ellipsoid_name, semi_major_axis, uom_code, inv_flattening, "
                             "semi_minor_axis "
             "FROM epsg_ellipsoid", [&](Row r) {
               // The axes stay in the unit named by the row's uom code; nothing is converted here.
               // A missing semi-major axis reads as 0, while the two optional shape values stay
               // absent.
               d.ellipsoids[code_or_zero(r[0])] = {text(r[1]), number(r[2]).value_or(0), code_or_zero(r[3]),
                                                   number(r[4]), number(r[5])};
             }));
  MERIDRA_CHECK(
      source.query("SELECT prime_meridian_code, prime_meridian_name, greenwich_longitude, uom_code FROM "
                   "epsg_primemeridian",
                   [&](Row r) {
                     d.prime_meridians[code_or_zero(r[0])] = {text(r[1]), number(r[2]).value_or(0), code_or_zero(r[3])};
                   }));
  MERIDRA_CHECK(
      source.query("SELECT datum_code, datum_name, datum_type, ellipsoid_code, prime_meridian_code FROM "
                   "epsg_datum",
                   [&](Row r) { d.datums[code_or_zero(r[0])] = {text(r[1]), text(r[2]), code(r[3]), code(r[4])}; }));
  // The alias code is carried along only for sorting, since the dataset keeps just the alias
  // texts.
  std::vector<std::pair<Code, std::pair<Code, std::string>>> aliases;  // (alias code, (datum, alias))
  MERIDRA_CHECK(source.query(
      "SELECT alias_code, object_code, alias FROM epsg_alias WHERE object_table_name = 'epsg_datum'",
      [&](Row r) { aliases.push_back({code_or_zero(r[0]), {code_or_zero(r[1]), text(r[2])}}); }));
  std::stable_sort(aliases.begin(), aliases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Appending in sorted order leaves each datum's list in alias code order. The texts can be moved
  // out because the temporary vector is not read again.
  for (auto& [id, alias] : aliases) d.datum_aliases[alias.first].push_back(std::move(alias.second));
  MERIDRA_CHECK(source.query("SELECT datum_ensemble_code, ensemble_accuracy FROM epsg_datumensemble", [&](Row r) {
    // An ensemble without a readable accuracy gets no entry, so a lookup can tell unknown from 0.
    if (std::optional<double> a = number(r[1])) d.ensemble_accuracies[code_or_zero(r[0])] = *a;
  }));
  MERIDRA_CHECK(source.query(
      "SELECT datum_ensemble_code, datum_code, datum_sequence FROM epsg_datumensemblemember",
      [&](Row r) { d.ensemble_members[code_or_zero(r[0])].push_back({code_or_zero(r[1]), code(r[2]).value_or(0)}); }));
  // ellipsoid_of takes the first member that leads to an ellipsoid, so this order can decide its
  // result. A member without a sequence number has 0 and sorts before those numbered from 1.
  for (auto& [ensemble, members] : d.ensemble_members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const EnsembleMemberRow& a, const EnsembleMemberRow& b) { return a.sequence < b.sequence; });
  }
  MERIDRA_CHECK(source.query("SELECT coord_ref_sys_code, coord_ref_sys_name, coord_ref_sys_kind, coord_sys_code, "
                             "datum_code, "
             "base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, deprecated "
             "FROM epsg_coordinatereferencesystem", [&](Row r) {
               d.crss[code_or_zero(r[0])] = {text(r[1]), text(r[2]), code(r[3]), code(r[4]), code(r[5]),
                                             code(r[6]), code(r[7]), code(r[8]), flag(r[9])};
             }));
  MERIDRA_CHECK(source.query("SELECT coord_sys_code, coord_axis_order, coord_axis_orientation, uom_code FROM "
                             "epsg_coordinateaxis", [&](Row r) {
    d.axes.push_back({code_or_zero(r[0]), code(r[1]).value_or(0), text(r[2]), code(r[3])});
  }));
  // Groups the axes by coordinate system, lowest order first, which axis_points_down depends on to
  // find a system's first axis.
  std::stable_sort(d.axes.begin(), d.axes.end(), [](const AxisRow& a, const AxisRow& b) {
    return a.coordinate_system != b.coordinate_system ? a.coordinate_system < b.coordinate_system : a.order < b.order;
  });
  MERIDRA_CHECK(source.query("SELECT coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, "
             "coord_op_method_code, coord_op_accuracy, deprecated FROM epsg_coordoperation", [&](Row r) {
               // Creates the operation's entry. The later passes for parameters and steps use find
               // and never add an operation, so this query has to run before them.
               OperationRow& op = d.operations[code_or_zero(r[0])];
               op.name = text(r[1]);
               op.type = text(r[2]);
               op.source = code(r[3]);
               op.target = code(r[4]);
               op.method = code(r[5]);
               op.accuracy = number(r[6]);
               op.deprecated = flag(r[7]);
             }));
  MERIDRA_CHECK(source.query("SELECT coord_op_method_code, coord_op_method_name FROM epsg_coordoperationmethod",
                             [&](Row r) { d.methods[code_or_zero(r[0])] = text(r[1]); }));
  MERIDRA_CHECK(source.query("SELECT parameter_code, parameter_name FROM epsg_coordoperationparam",
                             [&](Row r) { d.parameters[code_or_zero(r[0])] = text(r[1]); }));
  // Filled before the parameter values are read, because each value copies its place from here.
  std::map<std::pair<Code, Code>, std::int64_t> sort_orders;  // (method, parameter) -> place
  MERIDRA_CHECK(
      source.query("SELECT coord_op_method_code, parameter_code, sort_order FROM "
                   "epsg_coordoperationparamusage",
                   [&](Row r) { sort_orders[{code_or_zero(r[0]), code_or_zero(r[1])}] = code(r[2]).value_or(0); }));
  MERIDRA_CHECK(source.query("SELECT coord_op_code, coord_op_method_code, parameter_code, parameter_value, "
                             "param_value_file_ref, "
             "uom_code FROM epsg_coordoperationparamvalue", [&](Row r) {
               auto op = d.operations.find(code_or_zero(r[0]));
               // Values of an operation that was not loaded are dropped.
               if (op == d.operations.end()) return;
               const Code method = code_or_zero(r[1]), parameter = code_or_zero(r[2]);
               // The place is looked up by the method code in the value's own row, not by
               // op.method. A pair with no usage row gets place 0.
               auto place = sort_orders.find({method, parameter});
               op->second.parameters.push_back({parameter, number(r[3]), nonempty_text(r[4]), code(r[5]),
                                                place == sort_orders.end() ? 0 : place->second});
             }));
  for (auto& [c, op] : d.operations) {
    std::stable_sort(op.parameters.begin(), op.parameters.end(),
                     [](const ParameterValueRow& a, const ParameterValueRow& b) {
                       // Equal places fall back to the parameter code, so the result doesn't
                       // depend on the order the rows arrived in: (place 2, code 10), (1, 30), (1,
                       // 20) becomes 20, 30, 10.
                       return a.sort_order != b.sort_order ? a.sort_order < b.sort_order : a.parameter < b.parameter;
                     });
  }
  // Concatenated operation code -> (step number, single operation code).
  std::map<Code, std::vector<std::pair<std::int64_t, Code>>> paths;
  MERIDRA_CHECK(
      source.query("SELECT concat_operation_code, single_operation_code, op_path_step FROM "
                   "epsg_coordoperationpath",
                   [&](Row r) { paths[code_or_zero(r[0])].emplace_back(code(r[2]).value_or(0), code_or_zero(r[1])); }));
  for (auto& [concatenated, steps] : paths) {
    // Pairs compare by step number first, so (2, 100) and (1, 500) give the steps 500, 100.
    std::stable_sort(steps.begin(), steps.end());
    auto op = d.operations.find(concatenated);
    if (op == d.operations.end()) continue;
    for (const auto& [number, step] : steps) op->second.steps.push_back(step);
  }
  MERIDRA_CHECK(source.query("SELECT extent_code, extent_name, extent_description, bbox_south_bound_lat, "
                             "bbox_west_bound_lon, "
             "bbox_north_bound_lat, bbox_east_bound_lon FROM epsg_extent", [&](Row r) {
               // The bounds remain optional, so an extent without a box differs from one whose
               // bounds are 0.
               d.extents[code_or_zero(r[0])] = {text(r[1]), text(r[2]), number(r[3]), number(r[4]), number(r[5]),
                                                number(r[6])};
             }));
  MERIDRA_CHECK(source.query("SELECT scope_code, scope FROM epsg_scope",
                             [&](Row r) { d.scopes[code_or_zero(r[0])] = text(r[1]); }));
  MERIDRA_CHECK(source.query("SELECT usage_code, object_table_name, object_code, extent_code, scope_code FROM "
                             "epsg_usage", [&](Row r) {
    d.usages.push_back({code_or_zero(r[0]), text(r[1]), code_or_zero(r[2]), code_or_zero(r[3]), code_or_zero(r[4])});
  }));
  std::stable_sort(d.usages.begin(), d.usages.end(),
                   [](const UsageRow& a, const UsageRow& b) { return a.usage < b.usage; });
  // SupersessionRow has no field for its id, so the id travels beside the row until the sort is
  // done. The deprecations below work the same way.
  std::vector<std::pair<Code, SupersessionRow>> supersessions;
  MERIDRA_CHECK(source.query("SELECT supersession_id, object_table_name, object_code, superseded_by FROM "
                             "epsg_supersession", [&](Row r) {
    supersessions.push_back({code_or_zero(r[0]), {text(r[1]), code_or_zero(r[2]), code(r[3])}});
  }));
  std::stable_sort(supersessions.begin(), supersessions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [id, s] : supersessions) d.supersessions.push_back(std::move(s));
  std::vector<std::pair<Code, DeprecationRow>> deprecations;
  MERIDRA_CHECK(source.query("SELECT deprecation_id, object_table_name, object_code, replaced_by FROM "
                             "epsg_deprecation", [&](Row r) {
    deprecations.push_back({code_or_zero(r[0]), {text(r[1]), code_or_zero(r[2]), code(r[3])}});
  }));
  std::stable_sort(deprecations.begin(), deprecations.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [id, row] : deprecations) d.deprecations.push_back(std::move(row));
  // Starts below 0 so that even a row with code 0 is accepted.
  Code latest = -1;
  MERIDRA_CHECK(
      source.query("SELECT version_history_code, version_number, version_date FROM epsg_versionhistory", [&](Row r) {
        const Code c = code_or_zero(r[0]);
        // The highest history code wins, whatever the row order or version text: codes 5, 9, 7
        // take 5, then 9, and skip 7.
        if (c > latest) {
          latest = c;
          d.version = text(r[1]);
          d.version_date = text(r[2]);
        }
      }));
  // With no history row, latest is still -1 and the whole read fails, even though the other tables
  // have been loaded.
  if (latest < 0) return common::Err{std::string("the source names no EPSG version")};
  return d;
}

}  // namespace meridra::crsdb_builder
