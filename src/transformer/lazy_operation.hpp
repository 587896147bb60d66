// An operation compiled when a point first needs it. A candidate that serves few points, if any (a record
// the dataset marks as superseded runs only where no current record holds the point), then costs the build
// of its transformer nothing, and a point that takes it pays the compile once.
// Thread-safe: batch transforms run on several threads sharing one transformer; the first to need the
// operation compiles it while the others wait, and all then only read it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/core/pj.hpp"

namespace meridra::transformer {

class LazyOperation {
 public:
  explicit LazyOperation(std::string text) : text_(std::move(text)) {}
  LazyOperation(const LazyOperation&) = delete;
  LazyOperation& operator=(const LazyOperation&) = delete;

  // The operation of the text, compiled at the first call; nullptr where the text does not compile (the
  // candidate then serves no point, as one that did not compile at the build would not).
  const engine::Pj* get() const;
  // Whether a call of get() has compiled it (the build has not).
  bool compiled() const noexcept { return compiled_.load(std::memory_order_acquire); }

 private:
  std::string text_;
  mutable std::once_flag once_;
  mutable engine::Pj operation_;
  mutable std::atomic<bool> compiled_{false};
};

}  // namespace meridra::transformer
