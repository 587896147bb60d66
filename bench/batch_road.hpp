// What the coordinate benchmarks share: compiling the operation text (or skipping the benchmark with
// its error), and running points on the batch road in blocks of kBlockSize, as the facade passes them.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compile.hpp"
#include "engine/core/coord_block.hpp"

namespace meridra::bench {

inline std::optional<engine::Pj> compile_or_skip(benchmark::State& state, const std::string& text) {
  auto pj = engine::operation_from_proj_string(text);
  if (!pj.ok()) {
    state.SkipWithError(pj.error().fmt().c_str());
    return std::nullopt;
  }
  return std::move(pj).value();
}

// Every iteration runs all points once; refilling the arrays is not timed.
inline void run_blocks(benchmark::State& state, const engine::Pj& pj, const std::vector<engine::Coord4>& in,
                       bool inverse) {
  const std::size_t n = in.size();
  std::vector<double> x(n), y(n), z(n), t(n);
  std::vector<engine::PointState> states(n);
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < n; ++i) x[i] = in[i].x, y[i] = in[i].y, z[i] = in[i].z, t[i] = in[i].t;
    std::fill(states.begin(), states.end(), engine::PointState::Active);
    errors.clear();
    state.ResumeTiming();
    for (std::size_t i = 0; i < n; i += engine::kBlockSize) {
      engine::CoordBlock b{x.data() + i, y.data() + i, z.data() + i, t.data() + i, states.data() + i,
                           std::min(engine::kBlockSize, n - i), i, &errors};
      inverse ? pj.apply_inv_block(b) : pj.apply_fwd_block(b);
    }
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

}  // namespace meridra::bench
