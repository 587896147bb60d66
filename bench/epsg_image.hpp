// The EPSG dataset file for benchmarks: MERIDRA_EPSG_SQLITE when set, else the repository's copy
// (data/epsg/epsg.sqlite, its path given by the build); empty when neither can be read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace quorl::bench {

inline std::vector<std::uint8_t> load_epsg_image() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("MERIDRA_EPSG_SQLITE")) candidates.emplace_back(env);
  candidates.emplace_back(MERIDRA_EPSG_SOURCE);
  for (const auto& p : candidates) {
    std::ifstream in(p, std::ios::binary);
    if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return {};
}

}  // namespace quorl::bench
