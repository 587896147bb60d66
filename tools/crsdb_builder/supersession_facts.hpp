// What the supersessions of the image say of the dataset alone, worked out once when the image is built
// rather than by every process at its first search: whether a successor joins other geodetic datums than the
// record it succeeds, and the generation of each superseded record (crs::superseded_generations, the one
// rule the search ranks records by). Pure functions of the rows given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "epsg_dataset.hpp"

namespace meridra::crsdb_builder {

// A supersession between two operations of the image: each operation's table and code, and the geodetic
// datums it joins (in either order; none where an end is no geodetic CRS of the image, a height).
struct SupersessionEnds {
  std::string table;
  Code code = 0;
  std::string replacement_table;
  Code replacement = 0;
  std::optional<std::pair<Code, Code>> datums, replacement_datums;
};

struct SupersessionFacts {
  // For each supersession, in the order given: the successor joins other geodetic datums.
  std::vector<bool> elsewhere;
  // Each superseded record's generation, by (table, code).
  std::map<std::pair<std::string, Code>, std::uint8_t> generation;
};

SupersessionFacts supersession_facts(const std::vector<SupersessionEnds>& supersessions);

}  // namespace meridra::crsdb_builder
