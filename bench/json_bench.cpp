// JSON function throughput through the entry the Function instruction calls: json_extract on one
// document row after row (parsed once, then served by the parse cache), json_extract on a new document
// every row (parsed each time), the -> operator, and json_object building a small object.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sql/core/json/functions/dispatch.hpp"

namespace {

using quorl::core::JsonCache;
using quorl::core::JsonFunc;
using quorl::core::Value;

// A CRS-like record of about 600 bytes.
std::string document(int variant) {
  // The variant number inside the name makes each document's text distinct. The raw strings need
  // the j delimiter because the text itself contains a closing parenthesis followed by a quote, as
  // in "WGS 84 (Transit)", which would end a plain raw string.
  return R"j({"type":"GeographicCRS","name":"WGS 84 )j" + std::to_string(variant) +
         R"j(","datum_ensemble":{"name":"World Geodetic System 1984 ensemble","members":[{"name":"WGS 84 (Transit)"},)j"
         R"j({"name":"WGS 84 (G730)"},{"name":"WGS 84 (G873)"},{"name":"WGS 84 (G1150)"},{"name":"WGS 84 (G1674)"}],)j"
         R"j("ellipsoid":{"name":"WGS 84","semi_major_axis":6378137,"inverse_flattening":298.257223563},)j"
         R"j("accuracy":"2.0"},"coordinate_system":{"subtype":"ellipsoidal","axis":[{"name":"Geodetic latitude",)j"
         R"j("abbreviation":"Lat","direction":"north","unit":"degree"},{"name":"Geodetic longitude",)j"
         R"j("abbreviation":"Lon","direction":"east","unit":"degree"}]},"area":"World.",)j"
         R"j("bbox":{"south_latitude":-90,"west_longitude":-180,"north_latitude":90,"east_longitude":180},)j"
         R"j("id":{"authority":"EPSG","code":4326}})j";
}

// One call of the function under test. The cache comes from the caller, so each benchmark decides
// what is reused between rows, and an error such as a rejected path marks the benchmark as skipped
// with its message.
void run(benchmark::State& state, JsonFunc f, const std::vector<Value>& args, JsonCache& cache) {
  auto r = quorl::core::exec_json_function(f, args, cache);
  if (!r.ok()) state.SkipWithError(r.error().to_string().c_str());
  benchmark::DoNotOptimize(r);
}

void BM_JsonExtractCached(benchmark::State& state) {
  // Starts empty, so the first iteration still has to parse the document; over many iterations
  // that cost fades.
  JsonCache cache;
  const std::vector<Value> args = {Value::text(document(0)), Value::text("$.datum_ensemble.ellipsoid.semi_major_axis")};
  for (auto _ : state) run(state, JsonFunc::JsonExtract, args, cache);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonExtractCached);

void BM_JsonExtractParsed(benchmark::State& state) {
  // More distinct documents than cache slots, visited in turn: every call parses.
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 8; ++i)
    rows.push_back({Value::text(document(i)), Value::text("$.coordinate_system.axis[1].name")});
  JsonCache cache;
  std::size_t k = 0;
  // Cycles through the eight rows, so a document returns only after the other seven have gone
  // through the same cache.
  for (auto _ : state) run(state, JsonFunc::JsonExtract, rows[k++ % rows.size()], cache);
  state.SetItemsProcessed(state.iterations());
  // The size of document 0 can stand for all of them: variants 0 to 7 are single digits, so the
  // texts are equally long.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document(0).size()));
}
BENCHMARK(BM_JsonExtractParsed);

void BM_JsonArrowCached(benchmark::State& state) {
  JsonCache cache;
  // The path selects a whole object, unlike the number picked out in BM_JsonExtractCached, so the
  // result is more than a scalar.
  const std::vector<Value> args = {Value::text(document(0)), Value::text("$.id")};
  for (auto _ : state) run(state, JsonFunc::JsonArrowExtract, args, cache);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonArrowCached);

void BM_JsonObject(benchmark::State& state) {
  JsonCache cache;
  // Names and values alternate, so the count must stay even: ten arguments make five members,
  // whose values cover text, integer, real and null.
  const std::vector<Value> args = {Value::text("auth_name"), Value::text("EPSG"),   Value::text("code"),
                                   Value::integer(4326),     Value::text("name"),   Value::text("WGS 84"),
                                   Value::text("semi_major"), Value::real(6378137.0), Value::text("deprecated"),
                                   Value::null()};
  for (auto _ : state) run(state, JsonFunc::JsonObject, args, cache);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonObject);

}  // namespace
