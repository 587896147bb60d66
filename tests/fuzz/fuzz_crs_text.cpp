// Fuzz target: a CRS text as a user passes it (WKT1, WKT2, an ESRI .prj text, a PROJ string, "EPSG:n" and
// the other forms the reader takes), or, after a first byte '|', a PROJ pipeline. A CRS that reads is
// written as WKT2, WKT1 and a PROJ string, identified against the embedded dataset, and a transformer is
// built from it to EPSG:4326 and from EPSG:4326 to it, each run both ways on a few points; a pipeline that
// compiles runs the same points. Beyond crashes and memory errors, an exception escaping any of it is a
// fault: internal invariant failures are caught at the statement and Python boundaries, so one here means
// a text reached one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "crs/crs_text.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_database.hpp"
#include "transformer/facade.hpp"

namespace {

using namespace meridra;

constexpr std::size_t kLongestInput = 16 * 1024;

// Points in degrees and in metres, both ways: where a side is geographic or projected, one of them lies
// in its domain; the rest fail with an error, which is the text's business.
void run_points(const transformer::Facade& facade) {
  static constexpr double kPoints[][3] = {
      {10.0, 50.0, 100.0}, {-75.5, 39.9, 0.0}, {500000.0, 5500000.0, 0.0}, {0.0, 0.0, 0.0}, {179.9, -89.0, -50.0}};
  for (const auto& p : kPoints) {
    for (const bool inverse : {false, true}) {
      (void)facade.transform_3d(p[0], p[1], p[2], transformer::PointCall{inverse, false});
      (void)facade.transform_2d(p[1], p[0], transformer::PointCall{inverse, false});
    }
  }
}

void build_and_run(const crs::Crs& source, const crs::Crs& target) {
  engine::OpResult<db::LentDatabase> lookup = db::lend_crs_database();
  engine::OpResult<transformer::Facade> facade = transformer::build_facade(
      source, target, nullptr, crs::OperationOptions{}, lookup.ok() ? lookup->get() : nullptr);
  if (facade.ok()) run_points(*facade);
}

void run_crs_text(std::string_view text) {
  common::Result<crs::CrsAsRead, crs::CrsTextError> read = crs::read_crs_text_as_read(text, &db::crs_from_epsg);
  if (!read.ok()) return;
  engine::OpResult<crs::Crs> usable = crs::usable_form(std::move(read).value());
  if (!usable.ok()) return;
  const crs::Crs& crs = *usable;
  for (const std::uint8_t version : {std::uint8_t{0}, std::uint8_t{1}}) {
    engine::OpResult<std::string> wkt = crs::write_wkt(crs, version);
    // What it wrote reads again (whether it reads is checked by the writer itself).
    if (wkt.ok()) (void)crs::read_crs_text_as_read(*wkt, &db::crs_from_epsg);
  }
  if (engine::OpResult<std::string> proj = crs::to_proj_string(crs); proj.ok()) {
    (void)crs::read_crs_text_as_read(*proj, &db::crs_from_epsg);
  }
  (void)db::identify_crs(crs);
  static const crs::Crs wgs84 = [] {
    engine::OpResult<crs::Crs> c = db::crs_from_epsg(4326);
    if (!c.ok()) std::abort();  // the embedded dataset always holds it
    return std::move(c).value();
  }();
  build_and_run(crs, wgs84);
  build_and_run(wgs84, crs);
}

void run_pipeline(std::string_view text) {
  engine::OpResult<transformer::Facade> facade = transformer::build_pipeline_facade(text);
  if (facade.ok()) run_points(*facade);
}

}  // namespace

// The embedded CRS database, installed as the module installs it when it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  db::set_database_opener(db::embedded_database_opener(), db::DatabaseContents::Constant);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestInput) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    if (!input.empty() && input.front() == '|') {
      run_pipeline(input.substr(1));
    } else {
      run_crs_text(input);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "escaped exception: %s\n", e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "escaped exception of an unknown type\n");
    std::abort();
  }
  return 0;
}
