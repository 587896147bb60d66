// The README's rotation of a database file under load, run long: `runs` runs (default 12) of `seconds`
// seconds (12) each, `workers` worker processes (8), a rotation every `rotate_every` seconds (1.5). Each run
// works in a folder of its own and checks every file it made (shared_file_rotation.hpp). Prints one line a
// run; the exit status is 1 when any run lost, added or damaged anything.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shared_file_rotation.hpp"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 12;
  quorl::stress::RotationOptions options;
  if (argc > 2) options.seconds = std::atof(argv[2]);
  if (argc > 3) options.workers = std::atoi(argv[3]);
  if (argc > 4) options.rotate_every = std::atof(argv[4]);
  int failed_runs = 0;
  for (int run = 1; run <= runs; ++run) {
    char pattern[] = "/tmp/shared_file_rotation.XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    const std::filesystem::path dir = pattern;
    const quorl::stress::RotationReport report = quorl::stress::run_rotation(dir, options);
    std::printf("run %d: %lld orders acknowledged, %d rotations, %lld opens refused or busy: %s\n", run,
                static_cast<long long>(report.orders), report.rotations, static_cast<long long>(report.refusals),
                report.failures.empty() ? "every file holds exactly its orders, intact" : "FAILED");
    for (const std::string& f : report.failures) std::printf("  %s\n", f.c_str());
    std::fflush(stdout);
    if (report.failures.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    } else {
      ++failed_runs;
      std::printf("  (files kept in %s)\n", dir.c_str());
    }
  }
  std::printf("%d of %d runs failed\n", failed_runs, runs);
  return failed_runs == 0 ? 0 : 1;
}
