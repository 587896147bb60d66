// Comparing what the transformer of a CRS given by its code gives with what the transformer of another form
// of it gives (a text of the CRS, another source): the point, within a millimetre in the units of the
// target, and the point back through both inverses, in the source's units; and a list of the CRSs that
// differ, by the kind of difference, which a sweep reports at its end.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "texts_without_identifiers.hpp"
#include "transformer/facade.hpp"

namespace meridra::db::testing {

using PointResult = transformer::FacadeResult<engine::Coord3>;

// The first column of the rows of a query on the embedded image: codes, as the sweeps list them.
inline std::vector<std::string> codes_of(const std::string& sql) {
  std::vector<std::string> out;
  for (const SqlRow& row : embedded_rows(sql)) out.push_back(row_text(row, 0));
  return out;
}

// Every current geographic 2D and 3D, geocentric and projected CRS of the dataset, in code order (as texts).
inline std::vector<std::string> current_geodetic_and_projected_codes() {
  return codes_of(
      "SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 AND type IN ('geographic 2D', "
      "'geographic 3D', 'geocentric') UNION ALL SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND "
      "deprecated = 0 ORDER BY code");
}

// The CRS of a code the sweep found in the dataset.
inline crs::Crs by_code(const std::string& code) {
  auto found = crs_record_by_code(embedded(), "EPSG", code);
  MERIDRA_INVARIANT(found.ok(), "a CRS of the dataset builds");
  return std::move(found).value();
}

inline std::optional<transformer::Facade> facade(const crs::Crs& source, const crs::Crs& target) {
  auto built = transformer::build_facade(source, target, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

inline std::string text_of(const PointResult& r) {
  if (!r.ok()) return r.error().text();
  std::ostringstream out;
  out.precision(12);
  out << r->x << " " << r->y << " " << r->z;
  return out.str();
}

// Within a millimetre in the units of `side` (points come east value first; a height side passes the other
// side's longitude and latitude through); both failing agrees.
inline bool agree(const PointResult& a, const PointResult& b, const crs::Crs& side) {
  if (!a.ok() || !b.ok()) return a.ok() == b.ok();
  const bool height = side.kind() == crs::CrsKind::Vertical;
  const bool swap = !height && !side.first_axis_is_east() && side.leading().kind() != crs::CrsKind::Geocentric;
  const crs::AxisInfo degree{"", "", "degree", crs::kDegToRad, crs::AxisDirection::East};
  const bool angles = horizontal_angles(side);
  const double tx = height ? millimetre_in(degree, true) : millimetre_in(side.axis_at(swap ? 1 : 0), angles);
  const double ty = height ? millimetre_in(degree, true) : millimetre_in(side.axis_at(swap ? 0 : 1), angles);
  const double tz =
      millimetre_in(side.axis_count() >= 3 || height ? side.axis_at(side.axis_count() - 1) : std::nullopt, false);
  return std::fabs(a->x - b->x) <= tx && std::fabs(a->y - b->y) <= ty && std::fabs(a->z - b->z) <= tz;
}

struct Faults {
  std::map<std::string, std::vector<std::string>> by_kind;
  void add(const std::string& kind, const std::string& code, const std::string& detail = "") {
    by_kind[kind].push_back(code + (detail.empty() ? "" : " (" + detail + ")"));
  }
  std::size_t count(const std::string& kind) const {
    const auto found = by_kind.find(kind);
    return found == by_kind.end() ? 0 : found->second.size();
  }
  void report() const {
    for (const auto& [kind, list] : by_kind) {
      std::ostringstream codes;
      for (std::size_t i = 0; i < list.size() && i < 12; ++i) codes << list[i] << "; ";
      ADD_FAILURE() << kind << ": " << list.size() << " CRSs: " << codes.str();
    }
  }
};

// The point from `source` by the transformer to `target`, and back from there by its inverse, compared with
// those of `truth`, the transformer of the same pair by codes: what differs is added to `faults` as `form`.
inline void compare(const std::string& form, const std::string& code, const transformer::Facade& truth,
                    const std::optional<transformer::Facade>& other, const crs::Crs& source, const crs::Crs& target,
                    double x, double y, double z, Faults& faults) {
  const PointResult want = truth.transform_3d(x, y, z);
  if (!other.has_value()) return faults.add(form + ": no transformation", code);
  const PointResult got = other->transform_3d(x, y, z);
  if (!agree(want, got, target)) {
    return faults.add(form, code, text_of(got) + " where the code gives " + text_of(want));
  }
  if (!want.ok()) return;
  const transformer::PointCall inverse{true, false};
  const PointResult back = truth.transform_3d(want->x, want->y, want->z, inverse);
  const PointResult again = other->transform_3d(want->x, want->y, want->z, inverse);
  if (!agree(back, again, source)) {
    faults.add(form + " (back)", code, text_of(again) + " where the code gives " + text_of(back));
  }
}

}  // namespace meridra::db::testing
