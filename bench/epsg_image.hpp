// The EPSG database image for benchmarks: MERIDRA_EPSG_SQLITE when set, else fixtures/epsg.sqlite below
// the working directory (the repository root) or two levels up (a build tree such as build/bench); empty
// when none is found.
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
  candidates.push_back(fs::current_path() / "fixtures" / "epsg.sqlite");
  candidates.push_back(fs::current_path() / "build" / "dev" / "fixtures" / "epsg.sqlite");
  candidates.push_back(fs::current_path() / ".." / ".." / "fixtures" / "epsg.sqlite");
  for (const auto& p : candidates) {
    std::ifstream in(p, std::ios::binary);
    if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return {};
}

}  // namespace quorl::bench
