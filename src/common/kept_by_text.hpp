// Values kept under a text for the process, at most `Capacity` of them, the oldest given up first: the
// keeps of what a text compiled or set up as, which later texts find by a view of theirs without a copy.
// The first value kept under a text stays. Any thread: every call takes the map's lock for its own work
// only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace meridra::common {

template <class Value, std::size_t Capacity>
class KeptByText {
 public:
  // A copy of what is kept under exactly this text; none if nothing is.
  std::optional<Value> find(std::string_view text) {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(text);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

  // Keeps `value` under the text unless a value is kept under it already; gives back the value kept.
  Value keep(std::string text, Value value) {
    const std::lock_guard lock(mutex_);
    auto [at, added] = values_.try_emplace(text, std::move(value));
    if (!added) return at->second;
    order_.push_back(std::move(text));
    Value kept = at->second;
    if (order_.size() > Capacity) {
      values_.erase(order_.front());
      order_.pop_front();
    }
    return kept;
  }

  void clear() {
    const std::lock_guard lock(mutex_);
    values_.clear();
    order_.clear();
  }

 private:
  // Looked up by a view of the text, which is not copied for that.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Value, TextHash, std::equal_to<>> values_;
  std::deque<std::string> order_;  // oldest first
};

}  // namespace meridra::common
