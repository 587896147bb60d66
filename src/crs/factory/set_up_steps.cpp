#include "crs/factory/set_up_steps.hpp"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

namespace meridra::crs {

namespace {

// Looked up by a view of the text, which is not copied for that.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

struct Kept {
  std::mutex mutex;
  std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
  std::deque<std::string> order;  // oldest first
};

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: CRSs may be read while the interpreter exits
  return *k;
}

}  // namespace

bool step_names_file(std::string_view step) {
  // The keys whose values are files: grids of every kind ("grids", "nadgrids", "geoidgrids"), a tin or
  // other file ("file"), an init file ("init"). Each "=" of the text is looked behind, in one walk.
  for (std::size_t at = step.find('='); at != std::string_view::npos; at = step.find('=', at + 1)) {
    const std::string_view before = step.substr(0, at);
    if (before.ends_with("grids") || before.ends_with("file") || before.ends_with("init")) return true;
  }
  return false;
}

bool step_set_up_before(std::string_view step) {
  // A text that names a file is never kept (keep_set_up_step): the set holds no such text to find.
  Kept& k = kept();
  const std::lock_guard lock(k.mutex);
  return k.texts.contains(step);
}

void keep_set_up_step(std::string_view step) {
  if (step_names_file(step)) return;
  Kept& k = kept();
  const std::lock_guard lock(k.mutex);
  if (!k.texts.emplace(step).second) return;
  k.order.emplace_back(step);
  if (k.order.size() > kSetUpStepsCapacity) {
    k.texts.erase(k.order.front());
    k.order.pop_front();
  }
}

}  // namespace meridra::crs
