// The nodes of a grid image that stay in its file until they are sampled: the image is cut into blocks of
// nodes, each decoded on first use and then kept, so a build reads a grid's header alone and the points
// read the parts they fall in. A block is a band of whole rows (the rows of a GTX or NTv2 file lie one
// after the other), or a rectangle (the tiles of a GeoTIFF), so that each part of the file is read and
// decoded once. The bands of one image share their blocks, and so do the copies of a grid set.
// Thread safety: row() may be called from many threads at once; a block is decoded by one thread while the
// others wait for it, and is published whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace meridra::grids {

// Nodes first_row .. first_row + rows - 1 by first_col .. first_col + cols - 1 of an image.
struct NodeBlock {
  std::uint64_t first_row = 0, rows = 0, first_col = 0, cols = 0;
};

// Where the blocks come from. Rows are in the model's order (row 0 the northern row), columns from the west.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Decodes the block's nodes of every band into `out`: band b's node (first_row + i, first_col + j) at
  // out[(b * rows + i) * cols + j]. False when they cannot be read (the file shrank, a read or a decoder
  // failed).
  virtual bool read_block(const NodeBlock& block, float* out) const = 0;
};

// The size of the blocks an image is cut into; the last block of a row or column of blocks may be smaller.
struct BlockShape {
  std::uint64_t rows = 0, cols = 0;
  // Whole rows of `cols` columns, about 16K nodes (at least one row): small enough that a point
  // reads little around it, large enough that a scan of points reads few blocks.
  static BlockShape whole_rows(std::uint64_t cols) noexcept;
};

class LazyRows {
 public:
  // requires: rows, cols and bands positive, rows x cols x bands representable; the shape's counts
  // positive (they are cut down to the image's).
  LazyRows(std::uint64_t rows, std::uint64_t cols, std::size_t bands, std::unique_ptr<const BlockSource> source,
           BlockShape shape);
  // Blocks of whole rows.
  LazyRows(std::uint64_t rows, std::uint64_t cols, std::size_t bands, std::unique_ptr<const BlockSource> source);
  ~LazyRows();
  LazyRows(const LazyRows&) = delete;
  LazyRows& operator=(const LazyRows&) = delete;

  std::uint64_t rows() const noexcept { return rows_; }
  std::uint64_t cols() const noexcept { return cols_; }
  std::size_t bands() const noexcept { return bands_; }

  // Consecutive values of one row: those of columns first .. first + count - 1.
  struct RowSpan {
    const float* values = nullptr;
    std::uint64_t first = 0, count = 0;
  };
  // The values of row r of band b in the block that holds column c; empty when r, c or b is out of range
  // or the block cannot be read (a block that failed once is not read again).
  RowSpan row(std::size_t band, std::uint64_t r, std::uint64_t c) const noexcept;
  // Bytes of decoded blocks held so far.
  std::uint64_t resident_bytes() const noexcept { return resident_.load(std::memory_order_relaxed); }

 private:
  const float* fill(std::uint64_t down, std::uint64_t across) const noexcept;
  NodeBlock block_at(std::uint64_t down, std::uint64_t across) const noexcept;

  std::uint64_t rows_, cols_;
  std::size_t bands_;
  BlockShape shape_;
  std::uint64_t blocks_across_, blocks_down_;
  std::unique_ptr<const BlockSource> source_;
  std::unique_ptr<std::atomic<const float*>[]> blocks_;
  mutable std::mutex fill_mutex_;
  mutable std::atomic<std::uint64_t> resident_{0};
};

}  // namespace meridra::grids
