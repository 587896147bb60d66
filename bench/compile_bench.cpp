// Cost of compiling operation text into a runnable step: single projections on an ellipsoid (the case in
// which set-up work grows with the projection's constructor), a projection on a sphere, a step that carries
// a datum shift (rewritten into an inner pipeline of cartesian, Helmert and projection steps) and the
// kind of pipeline the operation factory hands the engine for a projected-to-projected transformation.
// ns per compilation.
#include <benchmark/benchmark.h>

#include "compiler/compile.hpp"

namespace {

void compile(benchmark::State& state, const char* text) {
  if (!meridra::engine::operation_from_proj_string(text).ok()) {
    state.SkipWithError("the text does not compile");
    return;
  }
  for (auto _ : state) {
    auto pj = meridra::engine::operation_from_proj_string(text);
    benchmark::DoNotOptimize(pj.ok());
  }
}

void BM_CompileUtm(benchmark::State& s) { compile(s, "+proj=utm +zone=32 +ellps=WGS84"); }
void BM_CompileTmerc(benchmark::State& s) {
  compile(s, "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy");
}
void BM_CompileLcc(benchmark::State& s) {
  compile(s, "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80");
}
void BM_CompileStere(benchmark::State& s) { compile(s, "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84"); }
void BM_CompileMercSphere(benchmark::State& s) { compile(s, "+proj=merc +R=6371000"); }
void BM_CompileDatumShiftStep(benchmark::State& s) {
  compile(s, "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
             "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489");
}
void BM_CompileProjectedPipeline(benchmark::State& s) {
  compile(s, "+proj=pipeline +step +inv +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 "
             "+y_0=-100000 +ellps=airy +step +proj=cart +ellps=airy +step +proj=helmert +x=446.448 "
             "+y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489 +convention=position_vector "
             "+step +inv +proj=cart +ellps=WGS84 +step +proj=utm +zone=31 +ellps=WGS84");
}

BENCHMARK(BM_CompileUtm);
BENCHMARK(BM_CompileTmerc);
BENCHMARK(BM_CompileLcc);
BENCHMARK(BM_CompileStere);
BENCHMARK(BM_CompileMercSphere);
BENCHMARK(BM_CompileDatumShiftStep);
BENCHMARK(BM_CompileProjectedPipeline);

}  // namespace
