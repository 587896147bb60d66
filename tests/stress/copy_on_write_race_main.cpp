// A value shared by copies on two threads: one thread reads its copy and drops it, and the other, told so
// without any ordering, then changes its own copy, which it now holds alone and changes in place. Built
// under the thread sanitizer, which reports the value written while the first thread's reads are not
// ordered before the write: the count of one that lets the change stay in place has to be read so that it
// orders them (acquire, against the dropping thread's release). A third thread keeps a copy of its own and
// reads it while the others change theirs: it is never written. Exits 0 when every round kept what each
// copy was given.
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/copy_on_write.hpp"

int main() {
  using Names = meridra::common::CopyOnWrite<std::vector<std::string>>;
  for (int round = 0; round < 50; ++round) {
    Names kept(std::in_place, std::vector<std::string>{"m1", "m2"});
    std::atomic<bool> dropped{false};
    std::size_t seen = 0, kept_by_third = 0;
    std::thread third([copy = kept, &kept_by_third] {
      for (int i = 0; i < 100; ++i) {
        for (const std::string& name : copy.get()) kept_by_third += name.size();
      }
    });
    std::thread reader([copy = kept, &dropped, &seen]() mutable {
      for (const std::string& name : copy.get()) seen += name.size();
      copy = Names(std::in_place);
      dropped.store(true, std::memory_order_relaxed);
    });
    while (!dropped.load(std::memory_order_relaxed)) std::this_thread::yield();
    kept.mutate().push_back("m3");
    reader.join();
    third.join();
    if (kept.get().size() != 3 || kept.get()[2] != "m3" || seen != 4 || kept_by_third != 400) return 1;
  }
  return 0;
}
