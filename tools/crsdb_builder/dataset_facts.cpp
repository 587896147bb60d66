/*
 * Answers small questions about a loaded EpsgDataset by looking codes up in its maps and, where
 * one row points to another, following the links for at most kMaxChain rows. A missing row or link
 * gives an empty optional, a null pointer or false, not an error. Returned row pointers point into
 * the dataset or operation passed in and must not outlive it.
 */
#include "dataset_facts.hpp"

#include <algorithm>

namespace meridra::crsdb_builder {
namespace {

// Deep enough for every chain of base CRSs and unit targets in the dataset; a longer one is a cycle.
constexpr int kMaxChain = 16;

}  // namespace

std::optional<double> unit_size(const EpsgDataset& d, Code unit) {
  double size = 1.0;
  for (int depth = 0; depth < kMaxChain; ++depth) {
    auto u = d.units.find(unit);
    if (u == d.units.end() || !u->second.factor_b || !u->second.factor_c || *u->second.factor_c == 0.0) {
      return std::nullopt;
    }
    size *= *u->second.factor_b / *u->second.factor_c;
    // A base unit is its own target, and its own factor is multiplied in before the loop stops:
    // 1000/1 targeting a unit of 1/1 gives 1000.
    if (u->second.target == unit) return size;
    unit = u->second.target;
  }
  return std::nullopt;
}

std::optional<Code> datum_of(const EpsgDataset& d, Code crs) {
  for (int depth = 0; depth < kMaxChain; ++depth) {
    auto c = d.crss.find(crs);
    if (c == d.crss.end()) return std::nullopt;
    if (c->second.datum) return c->second.datum;
    if (!c->second.base) return std::nullopt;
    crs = *c->second.base;
  }
  return std::nullopt;
}

const EllipsoidRow* ellipsoid_of(const EpsgDataset& d, Code crs) {
  const std::optional<Code> datum = datum_of(d, crs);
  if (!datum) return nullptr;
  // The datum's own ellipsoid is tried first, then those of the members in sequence order.
  std::vector<Code> datums = {*datum};
  if (auto m = d.ensemble_members.find(*datum); m != d.ensemble_members.end()) {
    for (const EnsembleMemberRow& member : m->second) datums.push_back(member.datum);
  }
  for (const Code code : datums) {
    auto row = d.datums.find(code);
    if (row == d.datums.end() || !row->second.ellipsoid) continue;
    if (auto e = d.ellipsoids.find(*row->second.ellipsoid); e != d.ellipsoids.end()) return &e->second;
  }
  return nullptr;
}

bool axis_points_down(const EpsgDataset& d, Code crs) {
  auto c = d.crss.find(crs);
  if (c == d.crss.end() || !c->second.coordinate_system) return false;
  const Code cs = *c->second.coordinate_system;
  // The first match is the lowest-numbered axis only because read_epsg_dataset sorts d.axes.
  auto first = std::find_if(d.axes.begin(), d.axes.end(), [&](const AxisRow& a) { return a.coordinate_system == cs; });
  return first != d.axes.end() && first->orientation == "down";
}

const ParameterValueRow* parameter_of(const OperationRow& op, Code parameter) {
  for (const ParameterValueRow& p : op.parameters) {
    if (p.parameter == parameter) return &p;
  }
  return nullptr;
}

}  // namespace meridra::crsdb_builder
