// Record decoding and index key comparison, the per-row work of every table and index scan: a typical
// CRS-table row (codes, names, a float, NULLs) decoded into a reused record, and two such keys compared.
#include <benchmark/benchmark.h>

#include <vector>

#include "sql/core/types/index_key.hpp"
#include "sql/core/types/record.hpp"

namespace {

using quorl::core::ImmutableRecord;
using quorl::core::Value;

std::vector<Value> row() {
  return {Value::text("EPSG"), Value::text("4326"), Value::text("WGS 84"), Value::text("geographic 2D"),
          Value::text("EPSG"), Value::text("6422"), Value::null(), Value::real(0.0174532925199433),
          Value::integer(1), Value::integer(0)};
}

void BM_ReadRecord(benchmark::State& state) {
  const ImmutableRecord built = ImmutableRecord::from_values(row());
  ImmutableRecord rec = ImmutableRecord::with_capacity(256, 16);
  for (auto _ : state) {
    auto st = quorl::core::read_record(built.payload(), rec);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(rec.values().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRecord);

void BM_CompareIndexKeys(benchmark::State& state) {
  std::vector<Value> a = row();
  std::vector<Value> b = row();
  b[9] = Value::integer(1);
  const ImmutableRecord ra = ImmutableRecord::from_values(a);
  const ImmutableRecord rb = ImmutableRecord::from_values(b);
  for (auto _ : state) {
    auto o = quorl::core::compare_index_keys(ra.values(), rb.values(), {}, {});
    benchmark::DoNotOptimize(o);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareIndexKeys);

}  // namespace
