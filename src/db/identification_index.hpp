// The index that CRS identification searches: every projected and geocentric CRS of a database image
// under the key that places its coordinates (figure, false origin, longitude of origin), and every datum
// under the key of its name, read from whole lists of the image in one pass and sorted, so that a
// look-up is a binary search and a few comparisons instead of a query per CRS. Immutable once built;
// const methods may be called from many threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "crs/lookup_records.hpp"

namespace meridra::db {

class CrsDatabase;

class IdentificationIndex {
 public:
  // Reads the image's projected CRSs with their conversions, geodetic CRSs, datums with their aliases,
  // ellipsoids, prime meridians, axes, usages and extents. A list that cannot be read leaves its part of
  // the index empty.
  static std::shared_ptr<const IdentificationIndex> build(const CrsDatabase& db);
  // The SQL texts of the whole lists it is built from.
  static std::vector<std::string> statements();

  std::vector<crs::CrsCandidate> projected_like(const crs::ProjectedKey& key) const;
  std::vector<crs::CrsCandidate> geocentric_like(const crs::FigureKey& figure) const;
  // The datums whose name or an alias has this key (crs::datum_name_key), in datum code order.
  std::vector<crs::DatumCandidate> datums_named(const std::string& key) const;

  struct Entry {
    crs::CrsCandidate crs;
    crs::ProjectedKey key;  // for a geocentric CRS only the figure counts
  };
  struct NamedDatum {
    std::string key;  // of the datum's name
    crs::DatumCandidate datum;
  };

 private:
  std::vector<Entry> projected_;   // in false easting order
  std::vector<Entry> geocentric_;
  std::vector<NamedDatum> datums_;  // in key order
};

}  // namespace meridra::db
