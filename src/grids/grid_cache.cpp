/*
 * Keeps recently read grid files in one process-wide list, so that repeated requests share the
 * same read-only grid. A request looks for an entry with the same path, name, reading mode and
 * file stamp; on a miss it reads the file unlocked, then replaces older entries and trims the
 * list. The mutex guards the list and the read counter. Evicting an entry only drops the cache's
 * reference, so grids still in use stay valid.
 */
#include "grids/grid_cache.hpp"

#include <algorithm>
#include <chrono>
#include <list>
#include <mutex>
#include <set>

#include "grids/geotiff/geotiff.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/lazy_rows.hpp"
#include "grids/ntv2.hpp"
#include "grids/vertical_grid.hpp"

namespace meridra::grids {

namespace {

struct Entry {
  std::string path;
  std::string name;
  GridReading how;
  FileStamp stamp;
  std::shared_ptr<const CachedGrid> grid;
};

struct Cache {
  std::mutex mutex;
  std::list<Entry> entries;  // most recently used first
  std::uint64_t reads = 0;
};

Cache& cache() {
  static Cache* c = new Cache();  // never destroyed: grids may be released while the process exits
  return *c;
}

CachedGrid read_now(const std::shared_ptr<const FileSource>& file, const std::string& name, GridReading how) {
  switch (how) {
    case GridReading::Heights: {
      auto set = open_vertical_grid(file, name);
      // A failed read becomes a CachedGrid holding the error, and read_grid_file can keep it like
      // a success, so an unchanged bad file is not read again while its entry stays.
      if (!set.ok()) return CachedGrid{common::Err{std::move(set).error()}};
      std::vector<GridSet> sets;
      sets.push_back(std::move(set).value());
      return CachedGrid{std::move(sets)};
    }
    case GridReading::Ntv2:
      return CachedGrid{open_ntv2(file, name)};
    case GridReading::GeoTiffImages:
      return CachedGrid{read_geotiff_subgrids(GridInput(file), name)};
    case GridReading::GeoTiffFirst:
      break;
  }
  const GridInput input(file);
  auto first = read_geotiff(input, name);
  if (!first.ok()) return CachedGrid{common::Err{std::move(first).error()}};
  std::vector<GridSet> sets;
  sets.push_back(std::move(first).value());
  return CachedGrid{std::move(sets), read_geotiff_metadata(input)};
}

std::int64_t now_ns() {
  // Uses the system clock because the result is compared with a file's modification time, to which
  // a steady clock has no relation.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Drops the least recently used entries, never the first, while the cache holds too many or too much.
void trim(Cache& c) {
  // Stopping at one entry lets a grid larger than the byte limit stay cached on its own.
  while (c.entries.size() > 1) {
    std::uint64_t bytes = 0;
    for (const Entry& e : c.entries) bytes += e.grid->resident_bytes();
    if (c.entries.size() <= kMaxCachedFiles && bytes <= kMaxCachedBytes) return;
    c.entries.pop_back();
  }
}

}  // namespace

std::uint64_t CachedGrid::resident_bytes() const noexcept {
  if (!sets.ok()) return 0;
  std::uint64_t bytes = 0;
  // Several bands may share one LazyRows, whose bytes must be counted once.
  std::set<const LazyRows*> counted;
  for (const GridSet& s : *sets) {
    for (const GridBand& b : s.bands) {
      bytes += b.values.size() * sizeof(float);
      if (b.lazy != nullptr && counted.insert(b.lazy.get()).second) bytes += b.lazy->resident_bytes();
    }
  }
  return bytes;
}

std::shared_ptr<const CachedGrid> read_grid_file(std::shared_ptr<const FileSource> file, const std::string& name,
                                                 GridReading how) {
  Cache& c = cache();
  // Leaves out the stamp, so that the removal below also matches entries of older file contents.
  const auto same = [&](const Entry& e) { return e.path == file->path() && e.name == name && e.how == how; };
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
      if (same(*it) && it->stamp == file->stamp()) {
        // Splicing relinks the node without copying it, so the iterator remains valid for the
        // return.
        c.entries.splice(c.entries.begin(), c.entries, it);
        return it->grid;
      }
    }
  }
  // Read without the lock: other builds need not wait for this file's structure to be read.
  auto grid = std::make_shared<const CachedGrid>(read_now(file, name, how));
  std::lock_guard<std::mutex> lock(c.mutex);
  // Two threads missing together both read and both count; the later one replaces the other's
  // entry, and each returns its own grid.
  ++c.reads;
  // What was kept of an earlier content of the file is of no use any more.
  c.entries.remove_if(same);
  // A file modified too recently is returned but not kept, since another write soon after could
  // leave the same stamp.
  if (file->stamp().mtime_ns + kSettleNanoseconds <= now_ns()) {
    c.entries.push_front(Entry{file->path(), name, how, file->stamp(), grid});
    trim(c);
  }
  return grid;
}

GridCacheStats grid_cache_stats() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  GridCacheStats s;
  s.files = c.entries.size();
  for (const Entry& e : c.entries) s.bytes += e.grid->resident_bytes();
  s.reads = c.reads;
  return s;
}

}  // namespace meridra::grids
