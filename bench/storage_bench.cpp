// Storage benchmarks: point lookups by rowid and by index key and a full scan of the largest table of
// the EPSG dataset (data/epsg/epsg.sqlite, or the file MERIDRA_EPSG_SQLITE names), and one transaction
// inserting a million rows.
#include <benchmark/benchmark.h>

#include <random>

#include "epsg_image.hpp"

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

struct Epsg {
  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::uint32_t largest_table = 0;
  std::vector<std::int64_t> rowids;
  std::uint32_t index_root = 0;
  std::vector<ImmutableRecord> index_keys;
  // The same keys' values side by side (index_key_width per key; texts and blobs point into
  // index_keys' payloads), as the rowids lie side by side in `rowids`.
  std::vector<ValueRef> index_key_values;
  std::size_t index_key_width = 0;

  static Epsg* get() {
    static Epsg* instance = [] {
      auto image = bench::load_epsg_image();
      if (image.empty()) return static_cast<Epsg*>(nullptr);
      auto e = new Epsg;
      e->db = *StorageDatabase::open_from_image(image);
      e->pager = e->db->connect();
      (void)e->pager->begin_read_tx();
      BTreeCursor schema(e->pager, 1);
      std::uint64_t best = 0;
      std::uint64_t best_index = 0;
      for (bool on = *schema.rewind(); on; on = *schema.next()) {
        ImmutableRecord row = **schema.record();
        if (row.get(3).kind() != ValueKind::Integer) continue;
        auto root = static_cast<std::uint32_t>(row.get(3).as_integer());
        std::string type(row.get(0).as_text().bytes);
        if (root == 0) continue;
        auto page = *e->pager->read_page(root);
        bool table_tree = is_table_type(*page->contents->page_type());
        std::optional<IndexKeyInfo> info;
        if (!table_tree) info = IndexKeyInfo{{}, 0, true};
        BTreeCursor c(e->pager, root, info);
        std::uint64_t n = *c.count();
        if (type == "table" && table_tree && n > best) best = n, e->largest_table = root;
        if (type == "index" && n > best_index) best_index = n, e->index_root = root;
      }
      BTreeCursor t(e->pager, e->largest_table);
      for (bool on = *t.rewind(); on; on = *t.next()) e->rowids.push_back(**t.rowid());
      BTreeCursor i(e->pager, e->index_root, IndexKeyInfo{{}, 0, true});
      for (bool on = *i.rewind(); on; on = *i.next()) e->index_keys.push_back(**i.record());
      if (e->index_keys.empty()) return static_cast<Epsg*>(nullptr);
      e->index_key_width = e->index_keys.front().size();
      for (const ImmutableRecord& key : e->index_keys) {
        if (key.size() != e->index_key_width) return static_cast<Epsg*>(nullptr);
        e->index_key_values.insert(e->index_key_values.end(), key.values().begin(), key.values().end());
      }
      return e;
    }();
    return instance;
  }
};

void BM_PointLookupByRowid(benchmark::State& state) {
  Epsg* e = Epsg::get();
  if (!e) return state.SkipWithError("EPSG fixture not found");
  BTreeCursor c(e->pager, e->largest_table);
  std::mt19937_64 rng(1);
  for (auto _ : state) {
    std::int64_t key = e->rowids[rng() % e->rowids.size()];
    benchmark::DoNotOptimize(*c.seek(key, SeekOperator::GE, true));
    benchmark::DoNotOptimize(*c.payload());
  }
}
BENCHMARK(BM_PointLookupByRowid);

void BM_PointLookupByIndexKey(benchmark::State& state) {
  Epsg* e = Epsg::get();
  if (!e) return state.SkipWithError("EPSG fixture not found");
  BTreeCursor c(e->pager, e->index_root, IndexKeyInfo{{}, 0, true});
  std::mt19937_64 rng(2);
  for (auto _ : state) {
    const ImmutableRecord& key = e->index_keys[rng() % e->index_keys.size()];
    benchmark::DoNotOptimize(*c.seek(key.values(), SeekOperator::GE, true));
    benchmark::DoNotOptimize(*c.rowid());
  }
}
BENCHMARK(BM_PointLookupByIndexKey);

// The same look-ups with the keys read from one array, as a statement holds its key in registers:
// BM_PointLookupByIndexKey also pays for fetching a record and its values array from far apart in
// memory before the first comparison.
void BM_PointLookupByIndexKeyKeysSideBySide(benchmark::State& state) {
  Epsg* e = Epsg::get();
  if (!e) return state.SkipWithError("EPSG fixture not found");
  BTreeCursor c(e->pager, e->index_root, IndexKeyInfo{{}, 0, true});
  std::mt19937_64 rng(2);
  const std::size_t width = e->index_key_width;
  for (auto _ : state) {
    std::span<const ValueRef> key(e->index_key_values.data() + (rng() % e->index_keys.size()) * width, width);
    benchmark::DoNotOptimize(*c.seek(key, SeekOperator::GE, true));
    benchmark::DoNotOptimize(*c.rowid());
  }
}
BENCHMARK(BM_PointLookupByIndexKeyKeysSideBySide);

// Every row of the largest table, its record asked for `reads` times per row: once, or once per column
// read as a statement reads it (six columns).
void scan(benchmark::State& state, int reads) {
  Epsg* e = Epsg::get();
  if (!e) return state.SkipWithError("EPSG fixture not found");
  BTreeCursor c(e->pager, e->largest_table);
  for (auto _ : state) {
    std::uint64_t rows = 0;
    for (bool on = *c.rewind(); on; on = *c.next()) {
      for (int read = 0; read < reads; ++read) benchmark::DoNotOptimize(*c.record());
      ++rows;
    }
    state.counters["rows"] = static_cast<double>(rows);
  }
}

void BM_FullScanLargestTable(benchmark::State& state) { scan(state, 1); }
BENCHMARK(BM_FullScanLargestTable)->Unit(benchmark::kMillisecond);
void BM_FullScanColumnByColumn(benchmark::State& state) { scan(state, 6); }
BENCHMARK(BM_FullScanColumnByColumn)->Unit(benchmark::kMillisecond);

void BM_InsertMillionRowsOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    auto db = *StorageDatabase::create_memory();
    // A write transaction keeps its pages in the cache until commit, so the cache must hold them all.
    auto pager = db->connect(200000);
    (void)pager->begin_read_tx();
    (void)pager->begin_write_tx();
    const std::uint32_t root = *pager->create_btree(kCreateBTreeTable);
    BTreeCursor c(pager, root);
    for (std::int64_t r = 1; r <= 1000000; ++r) {
      std::vector<Value> v{Value::integer(r), Value::text("row number " + std::to_string(r)), Value::real(r * 0.5)};
      auto rec = ImmutableRecord::from_values(v);
      if (!c.insert(TableRowId{r, rec.payload()}).ok()) return state.SkipWithError("insert failed");
    }
    if (!pager->commit_tx().ok()) return state.SkipWithError("commit failed");
  }
}
BENCHMARK(BM_InsertMillionRowsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorl::core
