/*
 * Loads the fixture file whole on the first request and keeps it for the rest of the process.
 */
#include "epsg_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace quorl::core::testing {

namespace {

std::vector<std::uint8_t> load() {
  std::string path = MERIDRA_EPSG_SOURCE;
  if (const char* env = std::getenv("MERIDRA_EPSG_SQLITE")) path = env;
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

const std::vector<std::uint8_t>& epsg_image() {
  // A failed load is kept too: later calls return the same empty vector without trying again.
  static const std::vector<std::uint8_t> image = load();
  return image;
}

}  // namespace quorl::core::testing
