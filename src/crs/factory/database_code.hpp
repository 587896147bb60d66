// The EPSG code whose database operations a CRS takes in the operation search. A CRS read from a text
// without an EPSG identifier (an ESRI .prj, a WKT or PROJ text) is still on a datum the database may know,
// and then transforms as that datum's CRSs do instead of by the ballpark. Reads the CRS and the lookup
// only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

// None for a CRS whose datum states its own shift to WGS 84 (a towgs84 that moves coordinates, grid files, a
// bound CRS's transformation folded into it): that shift is its operation, whatever code it names. Otherwise the
// CRS's own EPSG code (the search is given CRSs whose stamps hold: with_database_codes drops the others).
// Without one, for a vertical CRS, a database vertical CRS on its vertical datum (by the datum's EPSG code, else
// its name), whose records the vertical CRSs of that datum share. Otherwise, when the CRS carries no datum shift
// at all (a keyword's null shift, "+datum=NAD83", is the shift it is transformed by; a datum named WGS 84
// states none with its null shift), the code through which the search reaches the records of the datum the
// CRS computes on, as computed_datum (crs/datum_identity.hpp) decides it for `==`, to_epsg's stamp, repr and
// the area of use alike: the current geographic 2D CRS of the lowest code on that datum (where it has none,
// its geographic 3D or geocentric CRS), or the code of a deprecated CRS stamped on a part, which is a datum
// of its own. None where computed_datum finds no datum: in particular where several
// datums fit the name and the definition alike, since nothing tells which one is meant.
std::optional<std::string> database_code_of(const Crs& crs, DatabaseLookup& lookup);

// The CRS with the EPSG codes of the database CRSs it is, where it states no shift of its own (a null one
// on WGS 84 is none), so that it takes their operations as the CRSs of those codes do: a CRS read from a
// text without identifiers (a WKT without ID, a PROJ string) whose definition identification finds the same
// as a current database CRS's (confidence 80 or more) on the datum the text computes on (computed_datum, or
// its ensemble kin), that CRS's code; a projected
// CRS's base the code of that CRS's base, or of the geographic 2D CRS of the datum it computes on
// (computed_datum); a compound CRS's components the codes of the database compound CRS's components where it is that
// CRS (a WKT2 text of a compound CRS identifies it at its head only), else each its own. The CRS, with a
// code found or its own, that states no area of use takes its code's, by which the search chooses its
// operations (its parts keep theirs, as the code's do). A CRS or a part of it stamped with a code whose stamp
// does not hold (stamp_holds: the code's CRS computes otherwise, or is on another datum than the one it
// states) is given without that code, as the same text without it, and with the code of what it is by its
// definition where it is one. None when there is nothing to give.
std::optional<Crs> with_database_codes(const Crs& crs, DatabaseLookup& lookup);
// The same, made where it is shared: a CRS is not moved there.
std::shared_ptr<const std::optional<Crs>> shared_database_codes(const Crs& crs, DatabaseLookup& lookup);

// with_database_codes made on the CRS itself, for a caller that holds a CRS of its own and searches with its
// coded form for a while: no copy of the CRS is made. It applies to a geographic, geocentric or projected CRS
// without identifiers (its base's too), whose coded form differs from it only in its identifier, its base's
// and its area of use (one taken from its code where it states none): those are stamped, and restore()
// takes them off again, giving back the CRS as it was.
class DatabaseCodesInPlace {
 public:
  static bool applies(const Crs& crs);
  // Stamps the CRS as with_database_codes makes its coded form; whether anything was stamped (where
  // nothing is, with_database_codes gives none). requires: applies(crs), and nothing stamped yet.
  bool stamp(Crs& crs, DatabaseLookup& lookup);
  // requires: the CRS stamped here, and changed in nothing else since.
  void restore(Crs& crs);

 private:
  bool stamped_ = false;
  bool area_taken_ = false;
};

}  // namespace meridra::crs
