// length() of text: its characters up to the first NUL. The count alone, side by side in one run, on
// texts of 8 and 100 ASCII bytes and of 100 bytes of two- and three-byte characters:
//   CountWhole      utf8_length over the whole text (the count before length() stopped at a NUL)
//   FindThenCount   the NUL looked for first, then utf8_length of the text before it (two passes)
//   CountToNul      utf8_length_to_nul: one pass, ASCII bytes counted without decoding
// and through SQL, SELECT sum(length(b)) FROM t over 100,000 rows of each text (items = rows).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::execute;
using bench::must;
using bench::run_to_end;

constexpr std::int64_t kRows = 100'000;

std::string sample(std::int64_t kind) {
  switch (kind) {
    case 0: return "abcdefgh";
    case 1: return std::string(100, 'a');
    default: {
      std::string s;
      while (s.size() < 100) s += "\xC3\xA9t\xE2\x82\xAC";  // e acute, t, euro sign
      return s;
    }
  }
}

template <class Count>
void count(benchmark::State& state, Count f) {
  const std::string text = sample(state.range(0));
  std::size_t total = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    total += f(std::string_view(text));
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void CountWhole(benchmark::State& state) {
  count(state, [](std::string_view t) { return meridra::common::utf8_length(t); });
}
void FindThenCount(benchmark::State& state) {
  count(state, [](std::string_view t) { return meridra::common::utf8_length(t.substr(0, t.find('\0'))); });
}
void CountToNul(benchmark::State& state) {
  count(state, [](std::string_view t) { return meridra::common::utf8_length_to_nul(t); });
}
BENCHMARK(CountWhole)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(FindThenCount)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(CountToNul)->Arg(0)->Arg(1)->Arg(2);

void SqlLength(benchmark::State& state) {
  static std::vector<std::shared_ptr<Connection>> connections(3);
  std::shared_ptr<Connection>& c = connections[static_cast<std::size_t>(state.range(0))];
  if (!c) {
    c = must(must(Database::open_memory(), "open")->connect(), "connect");
    execute(*c, "PRAGMA cache_size = 100000");
    execute(*c, "CREATE TABLE t(b TEXT)");
    execute(*c, "BEGIN");
    auto insert = must(c->prepare("INSERT INTO t VALUES (?1)"), "insert");
    for (std::int64_t i = 0; i < kRows; ++i) {
      insert->reset();
      insert->bind_at(1, core::Value::text(sample(state.range(0))));
      (void)must(run_to_end(*insert), "insert");
    }
    insert.reset();
    execute(*c, "COMMIT");
  }
  auto s = must(c->prepare("SELECT sum(length(b)) FROM t"), "prepare");
  for (auto _ : state) {
    s->reset();
    benchmark::DoNotOptimize(must(run_to_end(*s), "sum"));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(SqlLength)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
