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
  // other file ("file"), an init file ("init").
  for (std::string_view key : {"grids=", "file=", "init="}) {
    if (step.find(key) != std::string_view::npos) return true;
  }
  return false;
}

bool step_set_up_before(std::string_view step) {
  if (step_names_file(step)) return false;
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
