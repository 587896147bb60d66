// The maps compared_map makes of projected CRSs, kept for the process under the conversion they are made of:
// the objects of one CRS are made again and again (a text read for each file or request, every object of a
// code), and a fresh object's first comparison read its map from its parameter texts again, most of what
// `==` of two fresh objects cost. Bounded; any thread.
#pragma once

#include <memory>

#include "crs/projected_equivalence.hpp"

namespace meridra::crs {

// compared_map(crs), shared with every CRS of a conversion equal to its own (every name, method, parameter
// and PROJ entry) and of a linear unit of the same size, whose map was made before.
std::shared_ptr<const ComparedMap> kept_compared_map(const ProjectedCrs& crs);

}  // namespace meridra::crs
