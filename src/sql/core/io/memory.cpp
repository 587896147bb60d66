/*
 * Serves reads and writes of a file kept as a sparse map of 4096-byte blocks over an optional
 * read-only image. A read takes each block from the map, else from the image, else as zeros; a
 * write first copies the block into the map, so the image is never modified. The file's size is
 * tracked apart from the blocks and bounds what reads return.
 */
#include "sql/core/io/memory.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/trace.hpp"
#include "sql/core/io/system.hpp"

namespace quorl::core {

std::shared_ptr<MemoryFile> MemoryFile::from_image(std::span<const std::uint8_t> image) {
  auto f = std::make_shared<MemoryFile>();
  // A 5000-byte image gives block 0 in full and block 1 with 904 image bytes and 3192 zeros; size_
  // stays 5000, so the padding is not read as content.
  for (std::size_t pos = 0, index = 0; pos < image.size(); pos += kBlockSize, ++index) {
    Block b(kBlockSize, 0);
    std::size_t n = std::min(kBlockSize, image.size() - pos);
    std::memcpy(b.data(), image.data() + pos, n);
    f->blocks_.emplace(index, std::move(b));
  }
  f->size_ = image.size();
  return f;
}

std::shared_ptr<MemoryFile> MemoryFile::over_image(std::span<const std::uint8_t> image) {
  auto f = std::make_shared<MemoryFile>();
  f->base_ = image;
  f->size_ = image.size();
  return f;
}

// Looks at the image and not at blocks_, so callers first check that no block is held at this
// index. Takes no lock: pwrite and truncate call it with mutex_ already held.
MemoryFile::Block MemoryFile::block_contents(std::uint64_t index) const {
  Block b(kBlockSize, 0);
  const std::uint64_t start = index * kBlockSize;
  if (start < base_.size()) {
    std::memcpy(b.data(), base_.data() + start, std::min<std::uint64_t>(kBlockSize, base_.size() - start));
  }
  return b;
}

EngineResult<std::size_t> MemoryFile::pread(std::uint64_t offset, std::span<std::uint8_t> dest) {
  std::shared_lock guard(mutex_);
  if (dest.empty() || offset >= size_) return std::size_t{0};
  // The check above keeps size_ - offset from wrapping.
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - offset, dest.size()));
  std::size_t done = 0;
  while (done < n) {
    std::uint64_t pos = offset + done;
    std::uint64_t index = pos / kBlockSize;
    std::size_t in_block = static_cast<std::size_t>(pos % kBlockSize);
    // A 200-byte read at offset 4000 takes 96 bytes from block 0, then 104 from block 1.
    std::size_t k = std::min(kBlockSize - in_block, n - done);
    auto it = blocks_.find(index);
    if (it != blocks_.end()) {
      std::memcpy(dest.data() + done, it->second.data() + in_block, k);
    } else {
      // Not written: the image's bytes where it has them, zeros past its end.
      const std::uint64_t from_base = pos < base_.size() ? std::min<std::uint64_t>(k, base_.size() - pos) : 0;
      if (from_base > 0) std::memcpy(dest.data() + done, base_.data() + pos, from_base);
      if (from_base < k) std::memset(dest.data() + done + from_base, 0, k - from_base);
    }
    done += k;
  }
  return n;
}

EngineResult<std::size_t> MemoryFile::pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) {
  std::unique_lock guard(mutex_);
  std::size_t done = 0;
  while (done < src.size()) {
    std::uint64_t pos = offset + done;
    std::uint64_t index = pos / kBlockSize;
    std::size_t in_block = static_cast<std::size_t>(pos % kBlockSize);
    std::size_t k = std::min(kBlockSize - in_block, src.size() - done);
    auto it = blocks_.find(index);
    // The block must start with its current contents: once it is in the map, reads no longer
    // consult the image for it, so a partial write would otherwise lose the bytes around it.
    if (it == blocks_.end()) it = blocks_.emplace(index, block_contents(index)).first;
    std::memcpy(it->second.data() + in_block, src.data() + done, k);
    done += k;
  }
  // An empty write past the end does not grow the file.
  if (!src.empty()) size_ = std::max<std::uint64_t>(size_, offset + src.size());
  return src.size();
}

EngineResult<std::uint64_t> MemoryFile::size() {
  std::shared_lock guard(mutex_);
  return size_;
}

std::size_t MemoryFile::block_count() const {
  std::shared_lock guard(mutex_);
  return blocks_.size();
}

bool MemoryFile::has_block(std::uint64_t index) const {
  std::shared_lock guard(mutex_);
  return blocks_.count(index) != 0;
}

EngineStatus MemoryFile::truncate(std::uint64_t len) {
  std::unique_lock guard(mutex_);
  // Rounds up to whole blocks: 0 keeps none, 4096 keeps one, 5000 keeps two.
  std::uint64_t keep = (len + kBlockSize - 1) / kBlockSize;
  if (keep * kBlockSize < base_.size()) {
    // The kept last block keeps its bytes past `len`, as a held block does; the image past it is gone.
    if (keep > 0 && blocks_.count(keep - 1) == 0) blocks_.emplace(keep - 1, block_contents(keep - 1));
    // Narrows only this file's view of the image; without it, a file that grew again would show
    // the dropped image blocks instead of zeros.
    base_ = base_.first(keep * kBlockSize);
  }
  blocks_.erase(blocks_.lower_bound(keep), blocks_.end());
  size_ = len;
  return meridra::common::Unit{};
}

WallClock MemoryIo::current_time() { return system_wall_clock(); }

EngineResult<std::uint64_t> MemoryIo::generate_random_number() { return system_random_u64(); }

std::shared_ptr<IoBackend> MemoryIo::memory_io() { return std::make_shared<MemoryIo>(); }

}  // namespace quorl::core
