// A grid directory (synthetic_grids.hpp) holding a grid under every file name the dataset's height records
// give, each the world grid lifted by a multiple of 1/8 m of its own, in the order the files are met: a
// distinct field per file, so that a height read from another model than the one expected is another
// height, an eighth of a metre or more away.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dataset_heights.hpp"
#include "synthetic_grids.hpp"

namespace meridra::db::testing {

class DistinctHeightGrids : public GridDirectory {
 protected:
  void SetUp() override {
    GridDirectory::SetUp();
    std::string methods;
    for (const auto& [method, formula] : height_formulas()) {
      if (formula != Formula::Refused) methods += (methods.empty() ? "" : ",") + std::to_string(method);
    }
    for (const DatasetGridOperation& op : dataset_grid_operations(methods)) {
      for (const std::string& file : op.files) {
        if (lifts_.contains(file)) continue;
        const double lift = static_cast<double>(lifts_.size()) / 8.0;
        lifts_[file] = lift;
        write(file, published_grid(op, file, lift));
      }
    }
    ASSERT_GT(lifts_.size(), 100u);
  }

  // The value of the grid written under `file` at a point (degrees).
  double field(const std::string& file, double lon, double lat) const {
    const auto found = lifts_.find(file);
    EXPECT_NE(found, lifts_.end()) << file;
    return world_value(lon, lat, found == lifts_.end() ? 0.0 : found->second);
  }

 private:
  std::map<std::string, double> lifts_;
};

}  // namespace meridra::db::testing
