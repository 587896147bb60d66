/*
 * Turns the EPSG dataset into rows for the tables of the image. make_image_rows runs one Builder,
 * whose steps append to a shared map of tables. Later steps lean on earlier ones: the datum step
 * records which datums got a row, the CRS step admits geodetic and vertical CRSs by those sets and
 * records the table of each CRS it admits, and the operation step does the same for operations.
 * Usages, supersessions and deprecations consult these records to leave out objects the image does
 * not hold. Values stand in the column order of the layout, since the insert numbers its
 * parameters by column.
 */
#include "image_rows.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "common/numbers.hpp"
#include "dataset_facts.hpp"
#include "offset_texts.hpp"
#include "supersession_facts.hpp"

namespace meridra::crsdb_builder {
namespace {

constexpr const char* kEpsg = "EPSG";

Value text_value(std::string_view s) { return Value::text(std::string(s)); }
Value code_value(std::optional<Code> c) { return c ? Value::integer(*c) : Value::null(); }
// Takes the same optional code as code_value, so the authority and code columns of a reference are
// null together or filled together.
Value authority_of(std::optional<Code> c) { return c ? text_value(kEpsg) : Value::null(); }
Value number_value(std::optional<double> v) { return v ? Value::real(*v) : Value::null(); }
Value flag_value(bool b) { return Value::integer(b ? 1 : 0); }

// None marks an operation that gets no row, such as a conversion. operations() drops it before
// recording a table, so operation_tables_ does not hold it.
enum class OperationTable { None, Helmert, Grid, Other, Concatenated };

const char* table_name(OperationTable t) {
  switch (t) {
    case OperationTable::Helmert: return "helmert_transformation";
    case OperationTable::Grid: return "grid_transformation";
    case OperationTable::Other: return "other_transformation";
    case OperationTable::Concatenated: return "concatenated_operation";
    default: return "";
  }
}

// The parameters of the Helmert family: translations, rotations, scale difference, their rates, the
// parameter reference epoch, the transformation reference epoch and the evaluation point.
bool is_helmert_parameter(Code p) {
  return (p >= 8605 && p <= 8611) || (p >= 1040 && p <= 1047) || p == 1049 || p == 8617 || p == 8618 || p == 8667;
}

// Sorts an operation by its type and then by its parameters. One parameter with a file makes it a
// grid transformation, whatever stands before it. Helmert needs parameter 8605 and no parameter
// outside the Helmert family: 8605, 8606 and 8607 give Helmert, the same three with one foreign
// parameter give Other. An operation without parameters is Other too, because translations stays
// false.
OperationTable classify(const OperationRow& op) {
  if (op.type == "concatenated operation") return OperationTable::Concatenated;
  if (op.type != "transformation") return OperationTable::None;
  bool translations = false, only_helmert = true;
  for (const ParameterValueRow& p : op.parameters) {
    if (p.file) return OperationTable::Grid;
    if (p.parameter == 8605) translations = true;
    only_helmert = only_helmert && is_helmert_parameter(p.parameter);
  }
  return translations && only_helmert ? OperationTable::Helmert : OperationTable::Other;
}

// A group of Helmert parameters sharing one unit column in the image.
struct HelmertGroup {
  // Only the first count entries are read; the zeros after them are padding.
  std::array<Code, 3> parameters;
  std::size_t count;
  Code base_unit;  // the unit a group of mixed units is brought to
};

// The order of the groups is the column order of the Helmert table: each group yields its values
// and then one unit code. That makes 18 values and 8 units, so 26 columns, between the accuracy
// and the deprecated flag.
constexpr HelmertGroup kHelmertGroups[] = {
    {{8605, 8606, 8607}, 3, 9001},  // translations, metre
    {{8608, 8609, 8610}, 3, 9104},  // rotations, arc-second
    {{8611, 0, 0}, 1, 9202},        // scale difference, parts per million
    {{1040, 1041, 1042}, 3, 1042},  // translation rates, metres per year
    {{1043, 1044, 1045}, 3, 1043},  // rotation rates, arc-seconds per year
    {{1046, 0, 0}, 1, 1041},        // scale difference rate, parts per million per year
    {{1047, 0, 0}, 1, 1029},        // parameter reference epoch, year
    {{8617, 8618, 8667}, 3, 9001},  // evaluation point, metre
};

// Holds the state of one build. The result is moved out at the end, so an instance serves a single
// call of build().
class Builder {
 public:
  explicit Builder(const EpsgDataset& d) : d_(d) {}

  // The order of the calls matters. datums() fills the sets that crss() tests, crss() and
  // operations() fill the table maps that usages(), supersessions() and deprecations() look up. A
  // step moved ahead of the one it depends on would find the maps empty and drop its rows without
  // an error.
  ImageRows build() {
    metadata();
    units();
    ellipsoids_and_meridians();
    datums();
    crss();
    axes();
    conversions();
    extents_and_scopes();
    operations();
    usages();
    supersessions();
    deprecations();
    out_.tables["grid_alternatives"];  // no published grid name has a file of another name that users have
    out_.tables["authority_to_authority_preference"].push_back(
        {text_value(kEpsg), text_value(kEpsg), text_value("PROJ,EPSG,NKG")});
    // A member is not moved by a plain return, so the move is spelled out to avoid copying the
    // tables.
    return std::move(out_);
  }

 private:
  // The table's entry is created at first use. References into a std::map stay valid while other
  // keys are added, so a caller may keep the one it gets. The name has to match one in the layout
  // list, because write_image looks the rows up by it.
  Rows& rows(const char* table) { return out_.tables[table]; }
  void note(std::string text) { out_.notes.push_back(std::move(text)); }

  void metadata() {
    Rows& r = rows("metadata");
    r.push_back({text_value("DATABASE.LAYOUT.VERSION.MAJOR"), text_value("1")});
    r.push_back({text_value("DATABASE.LAYOUT.VERSION.MINOR"), text_value("6")});
    r.push_back({text_value("EPSG.VERSION"), text_value("v" + d_.version)});
    r.push_back({text_value("EPSG.DATE"), text_value(d_.version_date)});
  }

  void units() {
    for (const auto& [code, u] : d_.units) {
      rows("unit_of_measure")
          .push_back({text_value(kEpsg), Value::integer(code), text_value(u.name), text_value(u.type),
                      number_value(unit_size(d_, code))});
    }
  }

  void ellipsoids_and_meridians() {
    for (const auto& [code, e] : d_.ellipsoids) {
      rows("ellipsoid").push_back({text_value(kEpsg), Value::integer(code), text_value(e.name),
                                   Value::real(e.semi_major_axis), number_value(e.inv_flattening),
                                   number_value(e.semi_minor_axis), text_value(kEpsg), Value::integer(e.uom)});
    }
    for (const auto& [code, pm] : d_.prime_meridians) {
      rows("prime_meridian").push_back({text_value(kEpsg), Value::integer(code), text_value(pm.name),
                                        Value::real(pm.longitude), Value::integer(pm.uom)});
    }
  }

  // Geodetic datums (static, dynamic and ensembles of them) and vertical datums (and their ensembles).
  // An ensemble has no ellipsoid or prime meridian of its own: its members' serve.
  // Texts name a datum by its aliases too ("OSGB 1936", "ED50", "NAVD88"): CRSs read without a code find it so.
  void aliases(Code code, const char* table) {
    auto found = d_.datum_aliases.find(code);
    if (found == d_.datum_aliases.end()) return;
    for (const std::string& alias : found->second) {
      rows(table).push_back({text_value(kEpsg), Value::integer(code), text_value(alias)});
    }
  }

  // Gives each geodetic or vertical datum its row, its aliases and, for an ensemble, its member
  // rows. The codes that got a row go into geodetic_datums_ or vertical_datums_, against which
  // crss() later tests the datum of a CRS.
  void datums() {
    for (const auto& [code, datum] : d_.datums) {
      const std::vector<EnsembleMemberRow>* members = nullptr;
      if (auto m = d_.ensemble_members.find(code); m != d_.ensemble_members.end()) members = &m->second;
      std::string kind = datum.type;
      // These start with what the datum states itself. For an ensemble the loop below fills a gap
      // from the first member that has a value, so the ellipsoid and the meridian may come from
      // different members.
      std::optional<Code> ellipsoid = datum.ellipsoid, meridian = datum.prime_meridian;
      if (datum.type == "ensemble" && members != nullptr && !members->empty()) {
        auto first = d_.datums.find(members->front().datum);
        // The first member decides whether the ensemble counts as geodetic or vertical. If that
        // member is not in the dataset the kind is empty, and the ensemble gets no row. An
        // ensemble without members keeps the kind "ensemble" and falls out in the same way.
        kind = first == d_.datums.end() ? "" : first->second.type;
        for (const EnsembleMemberRow& m : *members) {
          auto member = d_.datums.find(m.datum);
          if (member == d_.datums.end()) continue;
          if (!ellipsoid) ellipsoid = member->second.ellipsoid;
          if (!meridian) meridian = member->second.prime_meridian;
        }
      }
      std::optional<double> accuracy;
      if (datum.type == "ensemble") {
        if (auto a = d_.ensemble_accuracies.find(code); a != d_.ensemble_accuracies.end()) accuracy = a->second;
      }
      const bool geodetic = kind == "geodetic" || kind == "dynamic geodetic";
      if (geodetic) {
        geodetic_datums_.insert(code);
        rows("geodetic_datum").push_back({text_value(kEpsg), Value::integer(code), text_value(datum.name),
                                          code_value(ellipsoid), code_value(meridian), number_value(accuracy)});
        aliases(code, "geodetic_datum_alias");
      } else if (kind == "vertical") {
        vertical_datums_.insert(code);
        rows("vertical_datum")
            .push_back({text_value(kEpsg), Value::integer(code), text_value(datum.name), number_value(accuracy)});
        aliases(code, "vertical_datum_alias");
      } else {
        // Datums of other kinds are in neither set, so a geodetic or vertical CRS that rests on
        // one is counted as skipped in crss().
        continue;
      }
      if (datum.type != "ensemble" || members == nullptr) continue;
      for (const EnsembleMemberRow& m : *members) {
        rows(geodetic ? "geodetic_datum_ensemble_member" : "vertical_datum_ensemble_member")
            .push_back({text_value(kEpsg), Value::integer(code), text_value(kEpsg), Value::integer(m.datum),
                        Value::integer(m.sequence)});
      }
    }
  }

  // Works in two passes because a projected CRS is admitted by looking up its base in crs_tables_.
  // In a single pass, a projected CRS met before its base would be dropped.
  void crss() {
    std::size_t skipped = 0;
    for (const auto& [code, c] : d_.crss) {
      if (c.kind == "geographic 2D" || c.kind == "geographic 3D" || c.kind == "geocentric") {
        const std::optional<Code> datum = datum_of(d_, code);
        // The datum must have a row of its own, not just a code, so that datum_code can be joined
        // to geodetic_datum.
        if (!datum || !geodetic_datums_.count(*datum)) {
          ++skipped;
          continue;
        }
        crs_tables_[code] = "geodetic_crs";
        // The coordinate system carries the axes' unit, which is not always the degree (grads in
        // EPSG:4807 NTF (Paris)).
        rows("geodetic_crs").push_back({text_value(kEpsg), Value::integer(code), text_value(c.name), text_value(c.kind),
                                        Value::integer(*datum), flag_value(c.deprecated),
                                        authority_of(c.coordinate_system), code_value(c.coordinate_system)});
      }
    }
    for (const auto& [code, c] : d_.crss) {
      if (c.kind == "projected") {
        // Looking up a base that has no entry with operator[] leaves an empty string under its
        // code. object_table() hands that on as "no table" and deprecations() tests for it, so
        // such an entry does not pass for a row. The base must be geodetic: a projected CRS based
        // on another projected CRS is skipped.
        if (!c.base || crs_tables_[*c.base] != "geodetic_crs" || !c.conversion) {
          ++skipped;
          continue;
        }
        crs_tables_[code] = "projected_crs";
        rows("projected_crs").push_back({text_value(kEpsg), Value::integer(code), text_value(c.name),
                                         authority_of(c.coordinate_system), code_value(c.coordinate_system),
                                         Value::integer(*c.base), Value::integer(*c.conversion),
                                         flag_value(c.deprecated)});
      } else if (c.kind == "vertical") {
        const std::optional<Code> datum = datum_of(d_, code);
        if (!datum || !vertical_datums_.count(*datum)) {
          ++skipped;
          continue;
        }
        crs_tables_[code] = "vertical_crs";
        rows("vertical_crs").push_back({text_value(kEpsg), Value::integer(code), text_value(c.name),
                                        authority_of(c.coordinate_system), code_value(c.coordinate_system),
                                        text_value(kEpsg), Value::integer(*datum), flag_value(c.deprecated)});
      } else if (c.kind == "compound") {
        if (!c.horizontal || !c.vertical) {
          ++skipped;
          continue;
        }
        crs_tables_[code] = "compound_crs";
        rows("compound_crs").push_back({text_value(kEpsg), Value::integer(code), text_value(c.name), text_value(kEpsg),
                                        Value::integer(*c.horizontal), text_value(kEpsg), Value::integer(*c.vertical),
                                        flag_value(c.deprecated)});
      } else if (c.kind != "geographic 2D" && c.kind != "geographic 3D" && c.kind != "geocentric") {
        rows("unsupported_crs").push_back({text_value(kEpsg), Value::integer(code), text_value(c.name),
                                           text_value(c.kind), flag_value(c.deprecated)});
      }
    }
    note(common::format_int(static_cast<std::int64_t>(skipped)) +
         " geodetic, projected, vertical or compound CRSs left out (no geodetic or vertical datum, base or parts)");
  }

  void axes() {
    for (const AxisRow& a : d_.axes) {
      rows("axis").push_back({text_value(kEpsg), Value::integer(a.coordinate_system), Value::integer(a.order),
                              text_value(a.orientation), authority_of(a.uom), code_value(a.uom)});
    }
  }

  void conversions() {
    for (const auto& [code, name] : d_.methods) {
      rows("conversion_method").push_back({text_value(kEpsg), Value::integer(code), text_value(name)});
    }
    for (const auto& [code, name] : d_.parameters) {
      rows("conversion_param").push_back({text_value(kEpsg), Value::integer(code), text_value(name)});
    }
    for (const auto& [code, op] : d_.operations) {
      if (op.type != "conversion") continue;
      std::vector<Value> row = {text_value(kEpsg), Value::integer(code), text_value(op.name), authority_of(op.method),
                                code_value(op.method)};
      // The image keeps seven parameter slots; only bin-grid operations, which no CRS here uses, have more.
      for (std::size_t slot = 0; slot < 7; ++slot) {
        if (slot < op.parameters.size()) {
          const ParameterValueRow& p = op.parameters[slot];
          row.insert(row.end(), {text_value(kEpsg), Value::integer(p.parameter), number_value(p.value),
                                 code_value(p.uom)});
        } else {
          row.insert(row.end(), {Value::null(), Value::null(), Value::null(), Value::null()});
        }
      }
      rows("conversion_table").push_back(std::move(row));
    }
  }

  void extents_and_scopes() {
    for (const auto& [code, e] : d_.extents) {
      rows("extent").push_back({text_value(kEpsg), Value::integer(code), text_value(e.name), text_value(e.description),
                                number_value(e.south), number_value(e.north), number_value(e.west),
                                number_value(e.east)});
    }
    for (const auto& [code, scope] : d_.scopes) {
      rows("scope").push_back({text_value(kEpsg), Value::integer(code), text_value(scope)});
    }
  }

  // The first three columns, which the four operation tables have in common. The callers append
  // the rest in their own table's order.
  std::vector<Value> operation_head(Code code, const OperationRow& op) {
    return {text_value(kEpsg), Value::integer(code), text_value(op.name)};
  }

  // Gives each transformation and concatenated operation a row in the table that classify() picks.
  // One that lacks a source or target CRS is passed over before it is recorded, so its usages and
  // supersessions are left out later as well.
  void operations() {
    for (const auto& [code, op] : d_.operations) {
      const OperationTable table = classify(op);
      if (table == OperationTable::None) continue;
      if (!op.source || !op.target) continue;
      operation_tables_[code] = table;
      switch (table) {
        case OperationTable::Helmert: helmert(code, op); break;
        case OperationTable::Grid: grid(code, op); break;
        case OperationTable::Other: other(code, op); break;
        // None has been sent away above, which leaves concatenated operations for the default.
        default: concatenated(code, op); break;
      }
    }
    note(common::format_int(unsettled_steps_) + " concatenated steps whose direction the chain of CRSs did not settle");
    note(common::format_int(mixed_unit_groups_) + " Helmert parameter groups brought to one unit");
  }

  void ends(std::vector<Value>& row, const OperationRow& op) {
    row.insert(row.end(), {text_value(kEpsg), code_value(op.source), text_value(kEpsg), code_value(op.target)});
  }

  // Builds the 36 values of a Helmert row: nine for name, method, ends and accuracy, 26 from the
  // parameter groups and the deprecated flag. Absent parameters are written as nulls, so the later
  // columns keep their places.
  void helmert(Code code, const OperationRow& op) {
    std::vector<Value> row = operation_head(code, op);
    row.push_back(code_value(op.method));
    ends(row, op);
    row.push_back(number_value(op.accuracy));
    for (const HelmertGroup& g : kHelmertGroups) {
      std::array<const ParameterValueRow*, 3> found{};
      std::set<Code> units;
      for (std::size_t i = 0; i < g.count; ++i) {
        found[i] = parameter_of(op, g.parameters[i]);
        // A unit counts only if its parameter has a value too; otherwise an empty parameter could
        // make a group look mixed.
        if (found[i] && found[i]->value && found[i]->uom) units.insert(*found[i]->uom);
      }
      // One unit per group: values given in different units are brought to the group's base unit.
      const bool mixed = units.size() > 1;
      if (mixed) ++mixed_unit_groups_;
      const std::optional<double> base_size = unit_size(d_, g.base_unit);
      for (std::size_t i = 0; i < g.count; ++i) {
        std::optional<double> value = found[i] ? found[i]->value : std::nullopt;
        if (mixed && value && found[i]->uom) {
          const std::optional<double> size = unit_size(d_, *found[i]->uom);
          // Goes through the size of each unit. With a translation of 10 in feet (size 0.3048)
          // beside others in metres (size 1), 10 * 0.3048 / 1 gives 3.048 metres.
          if (size && base_size) *value = *value * *size / *base_size;
        }
        row.push_back(number_value(value));
      }
      // A group that is not mixed holds at most one unit, so the first of the set is the unit as
      // published. With no unit at all the column is null.
      row.push_back(mixed ? Value::integer(g.base_unit)
                          : (units.empty() ? Value::null() : Value::integer(*units.begin())));
    }
    row.push_back(flag_value(op.deprecated));
    // The rows go to the table behind the view. Usages and supersessions name the view instead,
    // helmert_transformation, as table_name() gives it.
    rows("helmert_transformation_table").push_back(std::move(row));
  }

  // Files are taken in the order of the parameters: the first goes to grid_name, the second to
  // grid2_name, which is null for an operation with one file. Parameters without a file have no
  // column in this table.
  void grid(Code code, const OperationRow& op) {
    std::vector<Value> row = operation_head(code, op);
    row.push_back(text_value(op.method ? method_name(*op.method) : ""));
    ends(row, op);
    row.push_back(number_value(op.accuracy));
    std::vector<std::string> files;
    for (const ParameterValueRow& p : op.parameters) {
      if (p.file) files.push_back(*p.file);
    }
    row.push_back(files.empty() ? Value::null() : text_value(files[0]));
    row.push_back(files.size() < 2 ? Value::null() : text_value(files[1]));
    row.push_back(flag_value(op.deprecated));
    rows("grid_transformation").push_back(std::move(row));
  }

  void other(Code code, const OperationRow& op) {
    std::vector<Value> row = operation_head(code, op);
    row.insert(row.end(), {authority_of(op.method), code_value(op.method),
                           text_value(op.method ? method_name(*op.method) : "")});
    ends(row, op);
    row.push_back(number_value(op.accuracy));
    for (std::size_t slot = 0; slot < 3; ++slot) {
      if (slot < op.parameters.size()) {
        row.insert(row.end(), {number_value(op.parameters[slot].value), code_value(op.parameters[slot].uom)});
      } else {
        row.insert(row.end(), {Value::null(), Value::null()});
      }
    }
    row.push_back(Value::null());  // grid files make a grid transformation
    row.push_back(flag_value(op.deprecated));
    // The methods that change heights by a formula carry their operation text (their parameters are more
    // than the three slots hold).
    const std::string text = height_offset_text(d_, op);
    row.push_back(text.empty() ? Value::null() : text_value(text));
    rows("other_transformation").push_back(std::move(row));
  }

  // Writes the operation and then its steps, finding for each step whether it runs forward or in
  // reverse. As an example, take source 10, target 30 and the steps 10 to 20 and 30 to 20. The
  // first starts at 10, so it is forward and the chain stands at 20. The second has 20 as its
  // target, so it is reversed and the chain ends at 30.
  void concatenated(Code code, const OperationRow& op) {
    std::vector<Value> row = operation_head(code, op);
    ends(row, op);
    row.push_back(number_value(op.accuracy));
    row.push_back(flag_value(op.deprecated));
    rows("concatenated_operation").push_back(std::move(row));
    // EPSG stores no direction for a step: it follows from the chain of CRSs, each step starting where
    // the one before ended. Where the chain is broken (a conversion step without end CRSs, or data that
    // join a 2D CRS to its 3D or compound form), the step is placed by what comes after it.
    std::optional<Code> current = op.source;
    for (std::size_t i = 0; i < op.steps.size(); ++i) {
      const Code step = op.steps[i];
      auto s = d_.operations.find(step);
      bool reverse = false;
      if (s != d_.operations.end() && s->second.source && s->second.target) {
        const OperationRow& so = s->second;
        // The CRSs this step may lead to: either end of the next step, whose own direction is not
        // known yet, or the target of the whole operation for the last step. It stays empty when
        // the next step has no ends.
        std::vector<Code> after;
        if (i + 1 < op.steps.size()) {
          if (auto next = d_.operations.find(op.steps[i + 1]); next != d_.operations.end()) {
            if (next->second.source) after.push_back(*next->second.source);
            if (next->second.target) after.push_back(*next->second.target);
          }
        } else if (op.target) {
          after.push_back(*op.target);
        }
        auto meets_after = [&](Code c) {
          return std::any_of(after.begin(), after.end(), [&](Code a) { return same_place(c, a); });
        };
        // Equal codes are tried on both ends before the looser same_place(). Take a step from a 2D
        // CRS to the 3D CRS of the same datum, with the chain standing at the 3D one. Its target
        // matches exactly, so it is reversed; same_place() would have accepted the source first
        // and called it forward. What comes after the step is asked last.
        if (current && *so.source == *current) {
          reverse = false;
        } else if (current && *so.target == *current) {
          reverse = true;
        } else if (current && same_place(*so.source, *current)) {
          reverse = false;
        } else if (current && same_place(*so.target, *current)) {
          reverse = true;
        } else if (meets_after(*so.target)) {
          reverse = false;
        } else if (meets_after(*so.source)) {
          reverse = true;
        } else {
          // A step that fits neither side is still written, as forward. The count and the note let
          // the build report show it.
          ++unsettled_steps_;
          note("step " + common::format_int(step) + " of " + common::format_int(code) +
               " joins neither the CRS before it nor the one after it; taken forward");
        }
        // A reversed step ends at its stored source, and from there the next step has to start.
        current = reverse ? so.source : so.target;
      } else {
        // A conversion between the steps (a change of axis or unit) has no end CRSs of its own.
        current.reset();
      }
      // Step numbers begin at 1, so i = 0 is written as step 1.
      rows("concatenated_operation_step")
          .push_back({text_value(kEpsg), Value::integer(code), Value::integer(static_cast<std::int64_t>(i + 1)),
                      Value::integer(step), text_value(reverse ? "reverse" : "forward")});
    }
  }

  // Two CRSs at the same place of a chain: the same CRS, two CRSs on one datum (a 2D CRS and the 3D or
  // geocentric CRS it comes from), or a compound CRS and one of its components.
  bool same_place(Code a, Code b) const {
    if (a == b) return true;
    const std::optional<Code> da = datum_of(d_, a), db = datum_of(d_, b);
    // Both datums must be known. Two CRSs without a datum would otherwise compare as equal and
    // join any chain.
    if (da && db && *da == *db) return true;
    return is_component(a, b) || is_component(b, a);
  }

  // True if part is the horizontal or vertical component of the compound CRS whole, or shares a
  // datum with one of them. same_place() calls it both ways round, since either code may be the
  // compound one. A whole that is unknown or not compound gives false.
  bool is_component(Code part, Code whole) const {
    auto w = d_.crss.find(whole);
    if (w == d_.crss.end() || w->second.kind != "compound") return false;
    for (std::optional<Code> c : {w->second.horizontal, w->second.vertical}) {
      if (!c) continue;
      const std::optional<Code> dp = datum_of(d_, part), dc = datum_of(d_, *c);
      if (*c == part || (dp && dc && *dp == *dc)) return true;
    }
    return false;
  }

  std::string method_name(Code method) const {
    auto m = d_.methods.find(method);
    return m == d_.methods.end() ? "" : m->second;
  }

  // Translates the dataset's table name and object code into the image table that holds the
  // object. An empty text stands for an object without a row or of another kind, and usages()
  // skips it.
  std::string object_table(const UsageRow& u) {
    if (u.table == "epsg_coordinatereferencesystem") {
      auto t = crs_tables_.find(u.object);
      return t == crs_tables_.end() ? "" : t->second;
    }
    if (u.table == "epsg_coordoperation") {
      auto t = operation_tables_.find(u.object);
      return t == operation_tables_.end() ? "" : table_name(t->second);
    }
    return "";
  }

  void usages() {
    for (const UsageRow& u : d_.usages) {
      const std::string table = object_table(u);
      if (table.empty()) continue;
      rows("usage").push_back({text_value(kEpsg), Value::integer(u.usage), text_value(table), text_value(kEpsg),
                               Value::integer(u.object), text_value(kEpsg), Value::integer(u.extent),
                               text_value(kEpsg), Value::integer(u.scope)});
    }
  }

  // Deprecated CRSs of the image's CRS tables, each with its replacement (or none) as the dataset names it.
  void deprecations() {
    for (const DeprecationRow& row : d_.deprecations) {
      if (row.table != "epsg_coordinatereferencesystem") continue;
      auto table = crs_tables_.find(row.object);
      // An entry may exist with an empty name, left by the base lookup in crss(), so finding the
      // code is not enough.
      if (table == crs_tables_.end() || table->second.empty()) continue;
      rows("deprecation").push_back({text_value(table->second), text_value(kEpsg), Value::integer(row.object),
                                     authority_of(row.replacement), code_value(row.replacement),
                                     text_value(kEpsg)});
    }
  }

  // The geodetic datum of a CRS of the image's geodetic_crs table, as its datum_code column gives it.
  std::optional<Code> geodetic_datum(std::optional<Code> crs) const {
    if (!crs) return std::nullopt;
    const auto table = crs_tables_.find(*crs);
    if (table == crs_tables_.end() || table->second != "geodetic_crs") return std::nullopt;
    return datum_of(d_, *crs);
  }

  // The geodetic datums an operation joins, in either order; none where an end is no geodetic CRS.
  std::optional<std::pair<Code, Code>> datums_joined(const OperationRow& op) const {
    const std::optional<Code> source = geodetic_datum(op.source), target = geodetic_datum(op.target);
    if (!source || !target) return std::nullopt;
    // The lower code comes first, so an operation from 20 to 10 and one from 10 to 20 both give
    // (10, 20). The codes are copied into the returned pair while source and target still exist,
    // since minmax itself yields references.
    return std::minmax(*source, *target);
  }

  // Every supersession between two operations of the image, whatever their kinds and CRSs, with the code
  // of the record that succeeds (one row for each, where several do). Those of operations the image does
  // not hold (conversions, point motion operations) are left out. Each row also says what the dataset alone
  // decides of it (supersession_facts): whether the successor joins other datums, and the superseded
  // record's generation.
  void supersessions() {
    // Keeps same_ends beside the ends through the sort, so that the two cannot drift apart.
    struct Entry {
      SupersessionEnds ends;
      bool same_ends;
    };
    std::vector<Entry> entries;
    for (const SupersessionRow& s : d_.supersessions) {
      if (s.table != "epsg_coordoperation" || !s.replacement) continue;
      auto superseded = operation_tables_.find(s.object), replacement = operation_tables_.find(*s.replacement);
      if (superseded == operation_tables_.end() || replacement == operation_tables_.end()) continue;
      // at() cannot throw here: both codes are in operation_tables_, which operations() filled
      // from this same map.
      const OperationRow& a = d_.operations.at(s.object);
      const OperationRow& b = d_.operations.at(*s.replacement);
      entries.push_back({{table_name(superseded->second), s.object, table_name(replacement->second),
                          *s.replacement, datums_joined(a), datums_joined(b)},
                         a.source == b.source && a.target == b.target});
    }
    // Brings the records of one superseded operation together, by table and then by code. The sort
    // is stable, so several successors of one operation keep the order of the dataset.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.ends.table != b.ends.table ? a.ends.table < b.ends.table : a.ends.code < b.ends.code;
    });
    std::vector<SupersessionEnds> ends;
    for (const Entry& e : entries) ends.push_back(e.ends);
    // The facts are worked out from the sorted list: elsewhere is read by the same index as
    // entries, so nothing may be reordered between here and the loop. The generation is looked up
    // by table and code instead, and is the same for all rows of one superseded operation.
    const SupersessionFacts facts = supersession_facts(ends);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const SupersessionEnds& e = entries[i].ends;
      rows("supersession").push_back({text_value(e.table), text_value(kEpsg), Value::integer(e.code),
                                      text_value(e.replacement_table), text_value(kEpsg),
                                      Value::integer(e.replacement), flag_value(entries[i].same_ends),
                                      flag_value(facts.elsewhere[i]),
                                      Value::integer(facts.generation.at({e.table, e.code}))});
    }
  }

  // Held by reference, so the dataset must outlive the Builder.
  const EpsgDataset& d_;
  ImageRows out_;
  // Codes of the datums that got a row, ensembles included.
  std::set<Code> geodetic_datums_, vertical_datums_;
  // The image table of each admitted CRS by its code. An empty name means no row.
  std::map<Code, std::string> crs_tables_;
  std::map<Code, OperationTable> operation_tables_;
  std::int64_t unsettled_steps_ = 0;
  std::int64_t mixed_unit_groups_ = 0;
};

}  // namespace

ImageRows make_image_rows(const EpsgDataset& dataset) { return Builder(dataset).build(); }

}  // namespace meridra::crsdb_builder
