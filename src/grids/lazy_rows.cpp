#include "grids/lazy_rows.hpp"

#include <algorithm>
#include <new>

namespace meridra::grids {

namespace {

// A block holds about this many nodes of each band (at least one row): small enough that a point reads
// little around it, large enough that a scan of points reads few blocks.
constexpr std::uint64_t kBlockNodes = 16384;

// Marks a block that could not be read.
const float kFailed[1] = {0};

}  // namespace

LazyRows::LazyRows(std::uint64_t rows, std::uint64_t cols, std::size_t bands, std::unique_ptr<const RowSource> source)
    : rows_(rows),
      cols_(cols),
      bands_(bands),
      block_rows_(std::max<std::uint64_t>(1, kBlockNodes / std::max<std::uint64_t>(cols, 1))),
      block_count_((rows + block_rows_ - 1) / block_rows_),
      source_(std::move(source)),
      blocks_(new std::atomic<const float*>[static_cast<std::size_t>(block_count_)]) {
  for (std::uint64_t b = 0; b < block_count_; ++b) blocks_[b].store(nullptr, std::memory_order_relaxed);
}

LazyRows::LazyRows(std::uint64_t rows, std::uint64_t cols, std::vector<std::vector<float>> bands)
    : rows_(rows),
      cols_(cols),
      bands_(bands.size()),
      block_rows_(std::max<std::uint64_t>(rows, 1)),
      block_count_(1),
      blocks_(new std::atomic<const float*>[1]) {
  const std::uint64_t per_band = rows * cols;
  auto* all = new float[static_cast<std::size_t>(per_band * bands_)];
  for (std::size_t b = 0; b < bands_; ++b) {
    std::copy_n(bands[b].data(), std::min<std::uint64_t>(per_band, bands[b].size()), all + b * per_band);
  }
  blocks_[0].store(all, std::memory_order_relaxed);
  resident_.store(per_band * bands_ * sizeof(float), std::memory_order_relaxed);
}

LazyRows::~LazyRows() {
  for (std::uint64_t b = 0; b < block_count_; ++b) {
    const float* p = blocks_[b].load(std::memory_order_relaxed);
    if (p != nullptr && p != kFailed) delete[] p;
  }
}

std::uint64_t LazyRows::rows_in(std::uint64_t block) const noexcept {
  const std::uint64_t first = block * block_rows_;
  return std::min(block_rows_, rows_ - first);
}

const float* LazyRows::fill(std::uint64_t block) const noexcept {
  std::lock_guard<std::mutex> lock(fill_mutex_);
  const float* p = blocks_[block].load(std::memory_order_acquire);
  if (p != nullptr) return p;  // another thread read it meanwhile
  const std::uint64_t count = rows_in(block);
  const std::uint64_t n = count * cols_ * bands_;
  float* fresh = new (std::nothrow) float[static_cast<std::size_t>(n)];
  if (fresh == nullptr) return kFailed;  // not remembered: memory may be there at the next point
  bool ok = false;
  try {
    ok = source_ != nullptr && source_->read_rows(block * block_rows_, count, fresh);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    delete[] fresh;
    blocks_[block].store(kFailed, std::memory_order_release);
    return kFailed;
  }
  resident_.fetch_add(n * sizeof(float), std::memory_order_relaxed);
  blocks_[block].store(fresh, std::memory_order_release);
  return fresh;
}

const float* LazyRows::row(std::size_t band, std::uint64_t r) const noexcept {
  if (r >= rows_ || band >= bands_) return nullptr;
  const std::uint64_t block = r / block_rows_;
  const float* p = blocks_[block].load(std::memory_order_acquire);
  if (p == nullptr) p = fill(block);
  if (p == kFailed) return nullptr;
  const std::uint64_t count = rows_in(block);
  return p + (band * count + (r - block * block_rows_)) * cols_;
}

}  // namespace meridra::grids
