// The operation between engineering CRSs: the values of a site's grid are joined to those of another grid
// of the same site datum by their axes alone (the order, the direction each counts and the unit), and to
// nothing else: no operation joins one site datum to another, nor a site to the Earth. For the operation
// factory's own files; pure functions of the two CRSs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/factory/search_frames.hpp"

namespace meridra::crs::detail {

// None where neither side is an engineering CRS. Otherwise the candidates: between two engineering CRSs of
// one datum (same_engineering_datum) the change of axes, which takes each of the target's axes from the
// source's axis along the same line (turned round where it counts the other way, scaled by the ratio of the
// units' sizes); none for another pair, with the reason added to `refusals` (when given): two datums, an
// engineering CRS against another kind, axes that do not correspond.
std::optional<List> engineering_candidates(const Crs& source, const Crs& target, std::vector<std::string>* refusals);

}  // namespace meridra::crs::detail
