// Datums of the dataset of which one is a datum ensemble and the other its member, on one figure: ETRS89
// (EPSG:6258) and its national realizations (ETRS89-AUT [2002], ...), WGS 84 and its realizations. Programs
// wrote a national realization's CRSs on the ensemble for years before the dataset moved them onto the
// realization (ETRS89 / Austria Lambert, EPSG:3416, was on 6258): a text that states the one for a CRS of
// the other computes as that CRS. Reads the lookup only.
#pragma once

#include <set>
#include <string>

#include "crs/database_lookup.hpp"

namespace meridra::crs {

// Whether one of the two datum codes is an ensemble that lists the other among its members, and the dataset
// gives both one figure (the same ellipsoid and prime meridian): a member on another figure is no kin, as a
// CRS on it places points elsewhere.
bool ensemble_kin(const std::string& a, const std::string& b, DatabaseLookup& lookup);

// The members of the ensemble of this code on its figure: the datums a text that names the ensemble and
// states no code may be on, where the one CRS of its definition is on one of them (none for a datum that
// is no ensemble). A text that names a member is not on the ensemble: the member has records of its own.
std::set<std::string> members_of_figure(const std::string& ensemble, DatabaseLookup& lookup);

}  // namespace meridra::crs
