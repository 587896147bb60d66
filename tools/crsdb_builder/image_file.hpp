// The CRS database image: written into a new in-memory database through SQL (tables, rows in key order,
// indexes last, the view, statistics), taken out as bytes with the header marked for the rollback
// journal (bytes 18 and 19 set to 1: the image is read-only and never logged), and checked tree by tree.
#pragma once

#include <cstdint>
#include <vector>

#include "image_rows.hpp"

namespace meridra::crsdb_builder {

BuildResult<std::vector<std::uint8_t>> write_image(const ImageRows& rows);
// Every table and index tree of the image walked by the engine's integrity check; the findings as text.
BuildStatus check_image(const std::vector<std::uint8_t>& image);

}  // namespace meridra::crsdb_builder
