/*
 * Loads the database image on first use and keeps it for the process, so a failed load stays empty
 * too. The file comes from the path in the environment or from a copy under the working directory.
 */
#include "epsg_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorl::core::testing {

namespace {

std::vector<std::uint8_t> load() {
  namespace fs = std::filesystem;
  fs::path path;
  // A path given this way is used as it is: if the file is missing, nothing is fetched and the
  // image is empty.
  if (const char* env = std::getenv("MERIDRA_EPSG_SQLITE")) {
    path = env;
  } else {
    path = fs::current_path() / "fixtures" / "epsg.sqlite";
    if (!fs::exists(path)) {
      // The script path is fixed by the build, not taken from outside input.
      const std::string cmd = "python3 \"" MERIDRA_TEST_DATA_DIR "/fetch_epsg_fixture.py\" \"" + path.string() + "\"";
      if (std::system(cmd.c_str()) != 0) return {};
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

const std::vector<std::uint8_t>& epsg_image() {
  static const std::vector<std::uint8_t> image = load();
  return image;
}

}  // namespace quorl::core::testing
