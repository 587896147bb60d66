// The member list of a datum ensemble shared by copies of a CRS on two threads: one thread reads its copy
// and drops it, and the other, told so without any ordering, then adds a member to its own copy. Built
// under the thread sanitizer, which reports the list written in place while the first thread's reads are
// not ordered before the write (a count of holders of one, read on the writing thread, orders nothing).
// Exits 0 when every round kept the members it was given.
#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <utility>

#include "crs/ensemble_members.hpp"

int main() {
  using meridra::crs::EnsembleMembers;
  for (int round = 0; round < 50; ++round) {
    EnsembleMembers kept = {{"m1", std::nullopt}, {"m2", std::nullopt}};
    std::atomic<bool> dropped{false};
    std::size_t seen = 0;
    std::thread reader([copy = kept, &dropped, &seen]() mutable {
      for (const EnsembleMembers::Entry& m : copy) seen += m.name.size();
      copy = EnsembleMembers();
      dropped.store(true, std::memory_order_relaxed);
    });
    while (!dropped.load(std::memory_order_relaxed)) std::this_thread::yield();
    kept.push_back({"m3", std::nullopt});
    reader.join();
    if (kept.size() != 3 || kept[2].name != "m3" || seen != 4) return 1;
  }
  return 0;
}
