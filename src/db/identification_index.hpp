// The index that CRS identification and the search for a datum by name look things up in: the projected,
// geocentric and geographic CRSs of a database image under the key that places their coordinates (figure, false
// origin, longitude of origin), and the geodetic and vertical datums under the key of their names and aliases.
//
// It is filled as look-ups need it, each part read once from the image through the handle of the look-up
// that first needs it, so that a question pays only for what answers it: a datum's name reads the datums,
// their aliases and the units and figures, never the projected CRSs; a projected CRS reads the projected
// CRSs with their bases, but the conversions only of the CRSs on its figure (all of them at once when that
// is cheaper than one by one), and the names, axes and areas of use only of the CRSs under its key.
//
// Thread-safe: look-ups may be made from many threads, on handles of the same image; one lock guards the
// whole index, held while a part is read.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/lookup_records.hpp"

namespace meridra::db {

class CrsDatabase;

class IdentificationIndex {
 public:
  IdentificationIndex();
  ~IdentificationIndex();
  // The index of the image `db` reads: one per process for the embedded image, one per handle for another.
  static std::shared_ptr<IdentificationIndex> of(const CrsDatabase& db);
  IdentificationIndex(const IdentificationIndex&) = delete;
  IdentificationIndex& operator=(const IdentificationIndex&) = delete;

  // The SQL texts of the whole lists it may read.
  static std::vector<std::string> statements();

  // Each look-up reads what it lacks through `db`. A list that cannot be read leaves its part of the index
  // empty. requires: `db` is a handle on the image the index is for.
  //
  // The projected CRSs whose key is this one within rounding (1 cm, 1e-6 degree, and the figure's own
  // tolerances), any method.
  // Found through the CRSs filed once by their datum's figure and, within it, by their false origin and
  // longitude rounded to the tolerances, not by a walk of the CRSs of the figure: a search compares the few
  // figures of about its semi-major axis and reads a few cells.
  // The candidates are the index's own, made once for each CRS: a search copies none.
  std::vector<crs::SharedCrsCandidate> projected_like(const CrsDatabase& db, const crs::ProjectedKey& key);
  // The codes of the same CRSs by a walk of every projected CRS, in the same order: what the index has to
  // find.
  std::vector<std::string> projected_like_by_walk(const CrsDatabase& db, const crs::ProjectedKey& key);
  // The geocentric CRSs on this figure.
  std::vector<crs::CrsCandidate> geocentric_like(const CrsDatabase& db, const crs::FigureKey& figure);
  // The vertical or compound CRSs of this name, ASCII case aside; none for another kind.
  std::vector<crs::CrsCandidate> crs_named(const CrsDatabase& db, crs::CrsKind kind, const std::string& name);
  // The geographic 2D (`three_d`: 3D) CRSs on this figure, with the direction of their first axis.
  std::vector<crs::CrsCandidate> geographic_like(const CrsDatabase& db, const crs::FigureKey& figure, bool three_d);
  // The datums with a figure and a current geographic 2D CRS that this key (crs::datum_name_key) names
  // (DatumNames), in datum code order.
  std::vector<crs::DatumCandidate> datums_named(const CrsDatabase& db, const std::string& key);
  // Whether this key names any datum (DatumNames) of this figure, with a current geographic 2D CRS or not.
  bool names_datum_on_figure(const CrsDatabase& db, const std::string& key, const crs::FigureKey& figure);
  // The vertical datums this key names, likewise.
  std::vector<std::string> vertical_datums_named(const CrsDatabase& db, const std::string& key);
  // The figure of the geodetic datum (or datum ensemble) of this code; none where the image has no such
  // datum, or not its ellipsoid.
  std::optional<crs::FigureKey> datum_figure(const CrsDatabase& db, const std::string& datum_code);
  // The members of the geodetic datum ensemble of this code; none for a datum that is no ensemble.
  std::vector<std::string> ensemble_members(const CrsDatabase& db, const std::string& datum_code);
  // Those of the members on the ensemble's figure (crs::members_of_figure), worked out once per ensemble
  // and shared.
  std::shared_ptr<const std::set<std::string>> ensemble_members_of_figure(const CrsDatabase& db,
                                                                          const std::string& datum_code);

 private:
  struct Parts;
  std::mutex mutex_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace meridra::db
