// The rows of the CRS database image made from the EPSG dataset, table by table in ascending key order:
// CRSs by kind with their datums resolved through base CRSs, datums and ensembles, units with their
// factor to the base unit, conversions with their first seven parameters, coordinate operations sorted
// into Helmert, grid, other and concatenated operations, the directions of concatenated steps found by
// chaining CRSs, usages, supersessions and the metadata of the release.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "epsg_dataset.hpp"

namespace meridra::crsdb_builder {

using Rows = std::vector<std::vector<Value>>;

struct ImageRows {
  std::map<std::string, Rows> tables;  // by table name, each in ascending key order
  std::vector<std::string> notes;      // what the build had to decide, for its report
};

ImageRows make_image_rows(const EpsgDataset& dataset);

}  // namespace meridra::crsdb_builder
