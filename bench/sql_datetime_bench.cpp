// Date and time function throughput: reading ISO 8601 texts, applying modifiers, and rendering the
// outputs (datetime, julianday, strftime, unixepoch), as a query over a column of timestamps does per row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sql/core/functions/datetime_functions.hpp"

namespace {

using quorl::core::DateTimeOutput;
using quorl::core::Value;

// A thousand texts derived from i alone, so every run reads the same ones. For i = 30 the text is
// "2024-07-03 06:20:30". The pattern repeats after 168 rows.
std::vector<Value> timestamps() {
  std::vector<Value> out;
  for (int i = 0; i < 1000; ++i) {
    // Stays within 1 to 28, so the day exists in every month, February included.
    const int day = i % 28 + 1;
    const int hour = i % 24;
    // The month is i % 12 + 1, so a remainder below 9 means one digit and needs the zero.
    std::string t = "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                    (day < 10 ? "0" : "") + std::to_string(day) + " " + (hour < 10 ? "0" : "") +
                    std::to_string(hour) + ":20:30";
    out.push_back(Value::text(t));
  }
  return out;
}

void run(benchmark::State& state, const DateTimeOutput& output, std::vector<Value> modifiers) {
  const std::vector<Value> rows = timestamps();
  // Slot 0 is for the timestamp, replaced in each iteration; the modifiers follow in their given
  // order and are set once.
  std::vector<Value> args(1 + modifiers.size());
  for (std::size_t k = 0; k < modifiers.size(); ++k) args[k + 1] = modifiers[k];
  std::size_t i = 0;
  for (auto _ : state) {
    // Wraps round after the last row, so any number of iterations works.
    args[0] = rows[i++ % rows.size()];
    Value v = quorl::core::exec_datetime_function(args, output);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Datetime(benchmark::State& state) { run(state, DateTimeOutput{DateTimeOutput::DateTime, {}}, {}); }
BENCHMARK(BM_Datetime);

// The order matters: taken left to right, 2024-07-03 becomes 08-03, then 08-01, then 07-31, the
// last day of its month.
void BM_DateWithModifiers(benchmark::State& state) {
  run(state, DateTimeOutput{DateTimeOutput::Date, {}},
      {Value::text("+1 month"), Value::text("start of month"), Value::text("-1 day")});
}
BENCHMARK(BM_DateWithModifiers);

void BM_Julianday(benchmark::State& state) { run(state, DateTimeOutput{DateTimeOutput::JulianDay, {}}, {}); }
BENCHMARK(BM_Julianday);

void BM_Strftime(benchmark::State& state) {
  run(state, DateTimeOutput::strftime("%Y-%m-%dT%H:%M:%f %j %W %s"), {});
}
BENCHMARK(BM_Strftime);

void BM_DatetimeWithOffset(benchmark::State& state) {
  std::vector<Value> rows = timestamps();
  std::size_t i = 0;
  std::vector<Value> args(1);
  for (auto _ : state) {
    // The text is joined inside the timed loop, so that cost is part of the result.
    args[0] = Value::text(std::string(rows[i++ % rows.size()].text_bytes()) + ".125+02:00");
    Value v = quorl::core::exec_datetime_function(args, DateTimeOutput{DateTimeOutput::DateTime, {}});
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatetimeWithOffset);

// Has its own loop because exec_unixepoch takes one value, not an argument list.
void BM_Unixepoch(benchmark::State& state) {
  const std::vector<Value> rows = timestamps();
  std::size_t i = 0;
  for (auto _ : state) {
    Value v = quorl::core::exec_unixepoch(rows[i++ % rows.size()]);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Unixepoch);

}  // namespace
