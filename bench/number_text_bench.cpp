// Writing one double as its shortest decimal in fixed notation, value by value: the shared writer
// (append_shortest, as the WKT and PROJ writers, step texts and messages call it) against std::to_chars
// with chars_format::fixed alone, the general shortest-digit search the writer took for every value before.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/numbers.hpp"

namespace {

// The values of CRS texts (zero, whole numbers, a few decimals, an ellipsoid's inverse flattening, a
// small scale difference), a sum with 17 digits, a large whole number and the special values.
constexpr double kValues[] = {0.0,
                              1.0,
                              -2.0,
                              46.5,
                              0.9996,
                              500000.0,
                              6378137.0,
                              298.257223563,
                              1e-9,
                              0.1 + 0.2,
                              1e21,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};

const char* const kNames[] = {"0",     "1",   "-2",  "46.5", "0.9996", "500000", "6378137",
                              "298.257223563", "1e-9", "0.1+0.2", "1e21", "NaN", "inf"};

void BM_AppendShortest(benchmark::State& state) {
  const double v = kValues[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  std::string out;
  for (auto _ : state) {
    out.clear();
    double x = v;
    benchmark::DoNotOptimize(x);
    meridra::common::append_shortest(out, x);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendShortest)->DenseRange(0, std::size(kValues) - 1);

void BM_ToCharsFixed(benchmark::State& state) {
  const double v = kValues[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  if (!std::isfinite(v)) {
    state.SkipWithError("to_chars writes no names for the special values");
    return;
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    char buf[400];
    double x = v;
    benchmark::DoNotOptimize(x);
    out.append(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ToCharsFixed)->DenseRange(0, std::size(kValues) - 3);

}  // namespace
