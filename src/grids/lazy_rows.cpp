/*
 * Serves rows of a grid image and decodes a block only when a point first falls in it. row() finds
 * the block's slot in blocks_: null means not read yet, kFailed means unreadable, and any other
 * pointer leads to the decoded values. Only a null slot leads to fill(), which decodes under a
 * lock and publishes the pointer, so later calls take no lock. Decoded blocks stay until the
 * destructor frees them.
 */
#include "grids/lazy_rows.hpp"

#include <algorithm>
#include <new>

namespace meridra::grids {

namespace {

// Nodes of the blocks of whole rows (of each band).
constexpr std::uint64_t kBlockNodes = 16384;

// Marks a block that could not be read.
const float kFailed[1] = {0};

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) noexcept { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

// 1000 columns give 16384 / 1000 = 16 rows; 20000 columns give 0, raised to 1.
BlockShape BlockShape::whole_rows(std::uint64_t cols) noexcept {
  return BlockShape{std::max<std::uint64_t>(1, kBlockNodes / std::max<std::uint64_t>(cols, 1)), cols};
}

// The members are set in the order of their declaration, which this list needs: the block counts
// use the clamped shape_, and the size of blocks_ uses both counts.
LazyRows::LazyRows(std::uint64_t rows, std::uint64_t cols, std::size_t bands,
                   std::unique_ptr<const BlockSource> source, BlockShape shape)
    : rows_(rows),
      cols_(cols),
      bands_(bands),
      shape_{std::clamp<std::uint64_t>(shape.rows, 1, std::max<std::uint64_t>(rows, 1)),
             std::clamp<std::uint64_t>(shape.cols, 1, std::max<std::uint64_t>(cols, 1))},
      blocks_across_(ceil_div(cols, shape_.cols)),
      blocks_down_(ceil_div(rows, shape_.rows)),
      source_(std::move(source)),
      blocks_(new std::atomic<const float*>[static_cast<std::size_t>(blocks_across_ * blocks_down_)]) {
  for (std::uint64_t b = 0; b < blocks_across_ * blocks_down_; ++b) {
    blocks_[b].store(nullptr, std::memory_order_relaxed);
  }
}

LazyRows::LazyRows(std::uint64_t rows, std::uint64_t cols, std::size_t bands,
                   std::unique_ptr<const BlockSource> source)
    : LazyRows(rows, cols, bands, std::move(source), BlockShape::whole_rows(cols)) {}

LazyRows::~LazyRows() {
  for (std::uint64_t b = 0; b < blocks_across_ * blocks_down_; ++b) {
    const float* p = blocks_[b].load(std::memory_order_relaxed);
    if (p != nullptr && p != kFailed) delete[] p;
  }
}

// The last block is cut to the image: 10 rows in blocks of 4 leave block 2 with rows 8 and 9.
NodeBlock LazyRows::block_at(std::uint64_t down, std::uint64_t across) const noexcept {
  const std::uint64_t first_row = down * shape_.rows, first_col = across * shape_.cols;
  return NodeBlock{first_row, std::min(shape_.rows, rows_ - first_row), first_col,
                   std::min(shape_.cols, cols_ - first_col)};
}

const float* LazyRows::fill(std::uint64_t down, std::uint64_t across) const noexcept {
  std::atomic<const float*>& slot = blocks_[down * blocks_across_ + across];
  // One lock serves all blocks, so threads that need different unread blocks also wait for each
  // other.
  std::lock_guard<std::mutex> lock(fill_mutex_);
  const float* p = slot.load(std::memory_order_acquire);
  if (p != nullptr) return p;  // another thread read it meanwhile
  const NodeBlock block = block_at(down, across);
  const std::uint64_t n = block.rows * block.cols * bands_;
  float* fresh = new (std::nothrow) float[static_cast<std::size_t>(n)];
  if (fresh == nullptr) return kFailed;  // not remembered: memory may be there at the next point
  bool ok = false;
  try {
    ok = source_ != nullptr && source_->read_block(block, fresh);
  } catch (...) {
    // The method is noexcept, so an exception that left it would end the program.
    ok = false;
  }
  if (!ok) {
    delete[] fresh;
    slot.store(kFailed, std::memory_order_release);
    return kFailed;
  }
  resident_.fetch_add(n * sizeof(float), std::memory_order_relaxed);
  // Pairs with the acquire load in row(): a thread that sees the pointer also sees the values
  // behind it.
  slot.store(fresh, std::memory_order_release);
  return fresh;
}

LazyRows::RowSpan LazyRows::row(std::size_t band, std::uint64_t r, std::uint64_t c) const noexcept {
  if (r >= rows_ || c >= cols_ || band >= bands_) return {};
  const std::uint64_t down = r / shape_.rows, across = c / shape_.cols;
  const float* p = blocks_[down * blocks_across_ + across].load(std::memory_order_acquire);
  if (p == nullptr) p = fill(down, across);
  if (p == kFailed) return {};
  const NodeBlock block = block_at(down, across);
  // Uses the block's own size, which may be cut, not shape_. In a block of 4 rows by 10 columns
  // from row 4, band 1, row 6 starts at (1 * 4 + 2) * 10 = 60.
  return RowSpan{p + (band * block.rows + (r - block.first_row)) * block.cols, block.first_col, block.cols};
}

}  // namespace meridra::grids
