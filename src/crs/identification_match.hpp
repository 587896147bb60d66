// What identification compares a CRS known by its definition with: the key the database index is
// searched by, and whether a database CRS found that way is the same CRS. "The same" is read the way the
// operations read the CRSs: the same ellipsoid and prime meridian (datum shifts must agree where both
// CRSs state one: a text may add "+towgs84" to a datum the database states none for), and for projected
// CRSs the same method and parameters within the equality tolerance or the rounding of the dataset's
// values (a text may state the exact false easting the dataset rounds to a thousandth of a foot), the same
// axes and the same unit. A UTM zone is the Transverse Mercator it stands for. Vertical datums meet by the
// key of their names. Pure functions.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/lookup_records.hpp"
#include "crs/projected_equivalence.hpp"

namespace meridra::crs {

FigureKey figure_key(const GeodeticDatum& datum);
// The same figure within rounding: semi-major axes within 1 mm, eccentricities squared within 1e-11, prime
// meridians within 1e-6 degree. A NaN never agrees.
bool figures_agree(const FigureKey& x, const FigureKey& y);
// None for a projected CRS whose false origin or longitude does not read as a number.
std::optional<ProjectedKey> projected_key(const ProjectedCrs& crs);

// For Geographic, Projected, Geocentric, Vertical (datum name and axis) and Compound (component by
// component) CRSs; false for other kinds.
bool same_for_identification(const Crs& known, const Crs& candidate);

// What comparing reads of a projected CRS's compared form in its IdentificationForm, without a copy of the
// CRS: the CRS (its axes, prime meridian, shift and EPSG parameters are the compared form's), the PROJ
// keyword and view of the compared form (a UTM zone's transverse Mercator, written out in `written`; null
// where a zone compared without its readings has it unwritten yet), and the
// size and shape of the figure the map is computed on. A class of its own, not nested in IdentificationForm:
// the optional holding it there asks whether it can be made with its default member initializers, which a
// nested class cannot tell before the class around it is complete.
struct ProjectedIdentificationForm {
  const ProjectedCrs* crs = nullptr;
  std::string_view method;
  const std::vector<ProjParam>* proj_params = nullptr;
  std::vector<ProjParam> written;
  double figure_a = 0;
  double figure_es = 0;
  // The compared form whole, which only a comparison on the parameters the projections read needs: the
  // CRS itself where it is its own compared form (no UTM zone, no map on a sphere), else the form made
  // of it (with the readings, else at that comparison) and kept in `made`; null until then.
  const ProjectedCrs* compared = nullptr;
  std::optional<ProjectedCrs> made;
  std::optional<ConversionReadings> readings;
  // readings_agree_with_themselves of the readings (dataset rounding), made with them.
  bool readings_agree = false;
};

// What identification compares of a CRS, made once for a CRS compared with many (a text's CRS with the
// candidates of its key) or many times (a database CRS kept for the process). A projected CRS has its
// compared form (a UTM zone as its transverse Mercator, its map on the figure it is computed on), its key
// and the readings of its conversion made here; any other kind is compared as it is. `readings`: the
// readings are made now, else at the first comparison (a text's CRS whose key finds no candidate needs
// none); the compared form whole is made with them, else only where a comparison needs it (of the
// parameters the projections read), a text's CRS being compared through the parts that change. A form
// with its readings made is constant, and may then be compared from many threads.
// requires: the CRS outlives the form.
class IdentificationForm {
 public:
  explicit IdentificationForm(const Crs& crs, bool readings = true);
  // Neither copied nor moved: its compared form may point into itself.
  IdentificationForm(const IdentificationForm&) = delete;
  IdentificationForm& operator=(const IdentificationForm&) = delete;
  const Crs& crs() const noexcept { return *crs_; }
  // projected_key of a projected CRS; none for another kind.
  const std::optional<ProjectedKey>& key() const noexcept { return key_; }

 private:
  friend bool same_for_identification(IdentificationForm& known, const IdentificationForm& candidate);
  const Crs* crs_;
  std::optional<ProjectedIdentificationForm> projected_;
  std::optional<ProjectedKey> key_;
};

// same_for_identification(known.crs(), candidate.crs()). Makes the readings of `known` where it lacks them.
// requires: `candidate` has its readings made.
bool same_for_identification(IdentificationForm& known, const IdentificationForm& candidate);

// A database CRS with its form, made once: what identification compares a text's CRS with. Neither copied
// nor moved, its form pointing into it.
struct IdentificationCandidate {
  explicit IdentificationCandidate(Crs found) : crs(std::move(found)), form(crs) {}
  IdentificationCandidate(const IdentificationCandidate&) = delete;
  IdentificationCandidate& operator=(const IdentificationCandidate&) = delete;
  const Crs crs;
  const IdentificationForm form;
};

// Whether `known` computes as `coded` (the database's CRS of the EPSG code `known` is stamped with) does: the
// same kind, the same figure and prime meridian, for a geographic or geocentric CRS the same units of its axes
// (grads are not degrees, kilometres not metres) and no axis counted south, west or down that the coded CRS
// does not count so, and for a projected CRS the same map (method, parameters, unit, the figure the map is
// computed on); component by component for a compound CRS, each after its bound CRS is followed. Names, the
// order of axes and datum shifts are not compared: of those a stamp is trusted.
bool computes_as(const Crs& known, const Crs& coded);

}  // namespace meridra::crs
