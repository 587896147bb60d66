// The nodes of a grid image that stay in its file until they are sampled: rows are decoded block by block
// on first use and then kept, so a build reads a grid's header alone and the points read the parts they
// fall in. The bands of one image share their blocks, and so do the copies of a grid set.
// Thread safety: row() may be called from many threads at once; a block is decoded by one thread while the
// others wait for it, and is published whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace meridra::grids {

// Where the rows come from. Rows are in the model's order (row 0 the northern row), columns from the west.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Decodes `count` rows from `first` of every band into `out`: band b's row first + i at
  // out + (b * count + i) * cols. False when they cannot be read (the file shrank, a read or a decoder
  // failed).
  virtual bool read_rows(std::uint64_t first, std::uint64_t count, float* out) const = 0;
};

class LazyRows {
 public:
  // requires: rows, cols and bands positive, rows x cols x bands representable.
  LazyRows(std::uint64_t rows, std::uint64_t cols, std::size_t bands, std::unique_ptr<const RowSource> source);
  // The bands' values, each rows x cols, held from the start (no file behind them).
  LazyRows(std::uint64_t rows, std::uint64_t cols, std::vector<std::vector<float>> bands);
  ~LazyRows();
  LazyRows(const LazyRows&) = delete;
  LazyRows& operator=(const LazyRows&) = delete;

  std::uint64_t rows() const noexcept { return rows_; }
  std::uint64_t cols() const noexcept { return cols_; }
  std::size_t bands() const noexcept { return bands_; }

  // The cols values of row r of band b; null when r or b is out of range or the row's block cannot be
  // read (a block that failed once is not read again).
  const float* row(std::size_t band, std::uint64_t r) const noexcept;
  // Bytes of decoded blocks held so far.
  std::uint64_t resident_bytes() const noexcept { return resident_.load(std::memory_order_relaxed); }

 private:
  const float* fill(std::uint64_t block) const noexcept;
  std::uint64_t rows_in(std::uint64_t block) const noexcept;

  std::uint64_t rows_, cols_;
  std::size_t bands_;
  std::uint64_t block_rows_;
  std::uint64_t block_count_;
  std::unique_ptr<const RowSource> source_;
  std::unique_ptr<std::atomic<const float*>[]> blocks_;
  mutable std::mutex fill_mutex_;
  mutable std::atomic<std::uint64_t> resident_{0};
};

}  // namespace meridra::grids
