// A short run of the README's rotation under load (tests/stress/shared_file_rotation.hpp; the long run is
// the program shared_file_rotation_stress): eight worker processes commit orders while the file is rotated
// every 1.5 seconds, and every file holds exactly the orders acknowledged for it, intact, with nothing
// left beside it.
#include <gtest/gtest.h>

#include "../../../stress/shared_file_rotation.hpp"
#include "api_fixture.hpp"

namespace quorl {
namespace {

TEST(SharedFileRotation, EightWorkersLoseAndDamageNothingWhileTheFileIsRotated) {
  testing::TempDir dir;
  stress::RotationOptions options;
  options.seconds = 4;
  const stress::RotationReport report = stress::run_rotation(dir.path, options);
  for (const std::string& f : report.failures) ADD_FAILURE() << f;
  EXPECT_GE(report.rotations, 2);
  EXPECT_GT(report.orders, 0);
}

}  // namespace
}  // namespace quorl
