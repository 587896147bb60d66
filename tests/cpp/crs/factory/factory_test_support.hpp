// Helpers shared by the factory tests: CRSs read from PROJ strings and a DatabaseLookup fake that answers
// from tables the test fills in.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/identification_match.hpp"
#include "crs/proj_string_reader.hpp"

namespace meridra::crs::testing {

inline Crs crs_of(const std::string& text) {
  auto c = parse_proj_string(text);
  MERIDRA_INVARIANT(c.ok(), "test CRS text does not read");
  return std::move(c).value();
}

inline Crs with_epsg(Crs c, const std::string& code) { return std::move(c).with_identifier({"EPSG", code}); }

inline Crs with_area(Crs c, double w, double s, double e, double n) {
  c.set_usage(crs::usage_of(crs::GeoBox{w, s, e, n}));
  return c;
}

// An other transformation of the fake database: a text the factory compiles as it stands.
inline crs::DbOtherTransformation offset_record(std::string code, std::string name, double accuracy,
                                                std::string extent, std::string text) {
  crs::DbOtherTransformation r;
  r.code = std::move(code);
  r.name = std::move(name);
  r.accuracy = accuracy;
  r.method_name = "Offset";
  r.proj_string = std::move(text);
  r.extent_code = std::move(extent);
  return r;
}

// Answers every lookup from maps keyed by the arguments; anything not filled in finds nothing. Counts the
// calls so that tests can see whether the database was asked at all.
class FakeLookup : public crs::EmptyDatabaseLookup {
 public:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::vector<crs::DbHelmert>> helmert;
  std::map<Key, std::vector<crs::DbGridTransformation>> grids;
  std::map<Key, std::vector<crs::DbConcatenatedOperation>> concatenated;
  std::map<Key, std::vector<crs::DbOtherTransformation>> others;
  std::map<std::string, std::string> datums;
  std::map<std::string, crs::GeoBox> extents;
  std::map<std::string, crs::DbHelmert> helmert_codes;
  std::map<std::string, crs::DbGridTransformation> grid_codes;
  std::map<std::string, crs::DbConcatenatedOperation> concatenated_codes;
  std::map<std::string, crs::OperationEndpoints> endpoints;
  std::map<std::string, Crs> crss;
  // The records between a CRS's datum and WGS 84: stated to WGS 84, then stated from it.
  std::map<std::string, std::vector<crs::DbHelmert>> to_wgs84, from_wgs84;
  std::map<std::string, std::vector<crs::DbHelmertRoute>> hub_routes;
  std::vector<crs::Supersession> superseded;
  std::map<std::string, std::string> three_d;
  std::map<std::string, std::vector<crs::DatumCandidate>> named_datums;  // by datum_name_key
  int calls = 0;

  // The CRS stamped with `code`, which the fake then holds as that code's CRS, as a database holds the CRS of
  // every code its records join: a stamp counts only where the CRS of its code computes as the CRS does
  // (crs::stamp_holds).
  Crs coded(Crs c, const std::string& code) {
    Crs stamped = with_epsg(std::move(c), code);
    crss.insert_or_assign(code, stamped);
    return stamped;
  }

  template <class M, class K>
  auto find_list(const M& m, const K& k) -> typename M::mapped_type {
    ++calls;
    auto it = m.find(k);
    return it == m.end() ? typename M::mapped_type{} : it->second;
  }
  template <class M, class K>
  auto find_one(const M& m, const K& k) -> std::optional<typename M::mapped_type> {
    ++calls;
    auto it = m.find(k);
    if (it == m.end()) return std::nullopt;
    return it->second;
  }

  std::optional<std::string> geographic_3d_code(const std::string& code) override { return find_one(three_d, code); }
  std::vector<crs::DatumCandidate> datums_named(const std::string& key) override {
    return find_list(named_datums, key);
  }
  // The geographic CRS of a datum of `named_datums`.
  std::optional<std::string> geographic_crs_of_datum(const std::string& datum) override {
    for (const auto& [key, list] : named_datums) {
      for (const crs::DatumCandidate& c : list) {
        if (c.datum_code == datum) return c.geographic_code;
      }
    }
    return std::nullopt;
  }
  bool names_datum_on_figure(const std::string& key, const crs::FigureKey& figure) override {
    for (const crs::DatumCandidate& c : find_list(named_datums, key)) {
      if (crs::figures_agree(c.figure, figure)) return true;
    }
    return false;
  }
  std::vector<crs::DbHelmert> helmert_between(const std::string& s, const std::string& t) override {
    return find_list(helmert, Key{s, t});
  }
  std::vector<crs::DbGridTransformation> grid_transformations_between(const std::string& s,
                                                                         const std::string& t) override {
    return find_list(grids, Key{s, t});
  }
  std::vector<crs::DbConcatenatedOperation> concatenated_between(const std::string& s, const std::string& t) override {
    return find_list(concatenated, Key{s, t});
  }
  std::vector<crs::DbOtherTransformation> other_transformations_between(const std::string& s,
                                                                           const std::string& t) override {
    return find_list(others, Key{s, t});
  }
  std::optional<std::string> datum_code(const std::string& c) override { return find_one(datums, c); }
  std::optional<crs::GeoBox> extent_bbox(const std::string& c) override { return find_one(extents, c); }
  std::optional<crs::DbHelmert> helmert_by_code(const std::string& c) override { return find_one(helmert_codes, c); }
  std::optional<crs::DbGridTransformation> grid_transformation_by_code(const std::string& c) override {
    return find_one(grid_codes, c);
  }
  std::optional<crs::DbConcatenatedOperation> concatenated_by_code(const std::string& c) override {
    return find_one(concatenated_codes, c);
  }
  std::optional<crs::OperationEndpoints> operation_endpoints(const std::string& c) override {
    return find_one(endpoints, c);
  }
  std::optional<Crs> crs_by_code(const std::string& c) override { return find_one(crss, c); }
  std::vector<crs::DbHelmertStep> helmert_to_wgs84(const std::string& c) override {
    std::vector<crs::DbHelmertStep> out;
    for (crs::DbHelmert& r : find_list(to_wgs84, c)) out.push_back({std::move(r), false});
    for (crs::DbHelmert& r : find_list(from_wgs84, c)) out.push_back({std::move(r), true});
    return out;
  }
  std::vector<crs::DbHelmertRoute> helmert_routes_to_wgs84(const std::string& c) override {
    return find_list(hub_routes, c);
  }
  std::vector<crs::Supersession> superseded_operations() override {
    ++calls;
    return superseded;
  }
};

inline crs::DbHelmert helmert_record(std::string code, std::string name, double tx, double ty, double tz,
                                        std::optional<double> accuracy = std::nullopt) {
  crs::DbHelmert r;
  r.code = std::move(code);
  r.name = std::move(name);
  r.tx = tx;
  r.ty = ty;
  r.tz = tz;
  r.accuracy = accuracy;
  return r;
}

}  // namespace meridra::crs::testing
