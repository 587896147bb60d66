// DatabaseLookup: the interface through which the CRS layer and the operation factory read the CRS
// database; the database layer (db/) implements and opens it. Every operation takes EPSG codes as text and,
// but for the last two, never fails: a database or engine error, an invalid code or a missing row all read
// as "found nothing" (an empty list or none). Lists of stored operations come back in accuracy order (with
// an accuracy first, smallest first; stable); routes to WGS 84 in route order (largest extent first, then
// accuracy, then code). Implementations are used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/geo_box.hpp"
#include "crs/lookup_records.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

struct IdentificationCandidate;

class DatabaseLookup {
 public:
  virtual ~DatabaseLookup() = default;

  virtual std::vector<DbHelmert> helmert_between(const std::string& source_code, const std::string& target_code) = 0;
  virtual std::vector<DbGridTransformation> grid_transformations_between(const std::string& source_code,
                                                                         const std::string& target_code) = 0;
  virtual std::vector<DbConcatenatedOperation> concatenated_between(const std::string& source_code,
                                                                    const std::string& target_code) = 0;
  virtual std::vector<DbOtherTransformation> other_transformations_between(const std::string& source_code,
                                                                           const std::string& target_code) = 0;
  // A non-deprecated other transformation with an EPSG source CRS.
  virtual std::optional<DbOtherTransformation> other_transformation_by_code(const std::string& code) = 0;
  // The operations from any CRS of `sources` to any of `targets`: the four lists above in one answer. By
  // default asked pair by pair; a database asks each list once.
  virtual DbOperationsBetween operations_between(const std::vector<std::string>& sources,
                                                 const std::vector<std::string>& targets);
  // The current geodetic CRSs on the datum of this one (geographic 2D, geographic 3D, geocentric), which
  // share its datum's records: the CRS itself first, then the others in the database's order. By default
  // the CRS alone.
  virtual std::vector<std::string> datum_twins(const std::string& crs_code) { return {crs_code}; }
  // Whether the geodetic or projected CRS of this code is current (not deprecated): only a current CRS
  // takes the records of its datum's other CRSs. True by default, and for a code the database does not hold.
  virtual bool crs_is_current(const std::string& /*crs_code*/) { return true; }
  // The current vertical CRSs on the vertical datum of this one, which differ from it only in the unit or
  // the direction of their axis (NAVD88 height in metres, feet and US feet; a height and a depth): the CRS
  // itself first, then the others in code order. EPSG records a vertical datum's operations for one of them
  // and joins the others by conversions. By default the CRS alone.
  virtual std::vector<std::string> vertical_twins(const std::string& crs_code) { return {crs_code}; }
  // The current vertical CRSs (codes, ascending) on the vertical datum of this EPSG code, or, with an empty
  // code, on the one vertical datum this name names as a datum's name names it (datum_name_key: its name
  // or an alias in any ASCII case, ESRI's spelling, an ensemble's name without "ensemble"); none where the
  // name names several. None by default.
  virtual std::vector<std::string> vertical_crss_on_datum(const std::string& /*datum_code*/,
                                                          const std::string& /*name*/) {
    return {};
  }
  // The longitude rotations recorded from any current geodetic CRS on this CRS's datum. None by default.
  virtual std::vector<DbLongitudeRotation> longitude_rotations(const std::string& /*crs_code*/) { return {}; }
  // The datum of a geodetic CRS, or of a projected CRS's base geodetic CRS.
  virtual std::optional<std::string> datum_code(const std::string& crs_code) = 0;
  virtual std::optional<DbBbox> extent_bbox(const std::string& extent_code) = 0;
  // The name of an extent ("Slovakia"), by which a point outside it is told where an operation holds.
  // None by default.
  virtual std::optional<std::string> extent_name(const std::string& /*extent_code*/) { return std::nullopt; }
  virtual std::optional<DbHelmert> helmert_by_code(const std::string& code) = 0;
  virtual std::optional<DbGridTransformation> grid_transformation_by_code(const std::string& code) = 0;
  virtual std::optional<DbConcatenatedOperation> concatenated_by_code(const std::string& code) = 0;
  virtual std::optional<OperationEndpoints> operation_endpoints(const std::string& code) = 0;
  virtual std::optional<crs::Crs> crs_by_code(const std::string& crs_code) = 0;
  // The CRS of crs_by_code with the form identification compares it in (crs/identification_match.hpp);
  // null where crs_by_code finds none. By default made anew from crs_by_code at each call; a database
  // makes each once for its image, since identification compares the same few with every text.
  virtual std::shared_ptr<const IdentificationCandidate> identification_candidate(const std::string& crs_code);
  // The Helmert transformations between WGS 84 (EPSG 4326, or its geographic 3D and geocentric twins) and
  // the current geodetic CRSs on this CRS's datum, stated either way (none for WGS 84), in accuracy order:
  // each marked `reversed` where it is stated from WGS 84, so that it runs backwards to reach WGS 84.
  virtual std::vector<DbHelmertStep> helmert_to_wgs84(const std::string& crs_code) = 0;
  // Whether helmert_to_wgs84 would find anything, without reading the records.
  virtual bool has_helmert_to_wgs84(const std::string& crs_code) { return !helmert_to_wgs84(crs_code).empty(); }
  // The routes to EPSG 4326 of concatenated operations through Helmert transformations alone, or through one
  // and longitude rotations (none for WGS 84).
  virtual std::vector<DbHelmertRoute> helmert_routes_to_wgs84(const std::string& crs_code) = 0;
  // Whether helmert_routes_to_wgs84 may find a concatenated operation: false only where there is none,
  // told without reading the records where the database can.
  virtual bool has_concatenated_to_wgs84(const std::string& crs_code) {
    const std::vector<DbHelmertRoute> routes = helmert_routes_to_wgs84(crs_code);
    for (const DbHelmertRoute& r : routes) {
      if (r.table == "concatenated_operation") return true;
    }
    return false;
  }
  // The dataset's supersessions, whatever succeeds an operation: a record of another kind, or one between
  // other CRSs (a geoid model succeeded by one recorded on another datum).
  virtual std::vector<Supersession> superseded_operations() = 0;
  // The superseded operations with their generations, which the search asks of every record it meets: by
  // default made from superseded_operations on each call; a database keeps them for its image.
  virtual std::shared_ptr<const SupersededSet> superseded_set();
  // The current geographic 3D CRS on the datum of this geodetic CRS (the one of lowest code), whose
  // operations to heights a geographic 2D CRS borrows. None by default.
  virtual std::optional<std::string> geographic_3d_code(const std::string& /*crs_code*/) { return std::nullopt; }
  // The current geographic 3D CRSs (codes, ascending) that a current grid, other or concatenated record
  // joins to this vertical CRS or one of its vertical twins, either way, or to one of their compound CRSs
  // of compounds_of_heights from a geographic 3D CRS of that compound CRS's datum: where a compound or
  // vertical CRS's heights meet ellipsoidal heights. None by default.
  virtual std::vector<std::string> geographic_3d_crss_joined_to_heights(const std::string& /*vertical_code*/) {
    return {};
  }
  // Whether a current grid, other or concatenated record joins this vertical CRS or one of its vertical
  // twins to another CRS, either way: whether the dataset joins its heights to other heights at all
  // (DVR90 height to EVRF2019 height by grid), where heights that no record joins pass through beside
  // other heights. False by default.
  virtual bool heights_have_records(const std::string& /*vertical_code*/) { return false; }
  // The current compound CRSs of a geographic 2D CRS on the datum of the geodetic CRS `geodetic_code` and
  // this vertical CRS or one of its vertical twins: EPSG records some geoid models only to such a compound
  // CRS (Slovakia's, Ibiza's), which then stand for records to the vertical CRS's heights from the
  // geographic 3D CRSs of that datum. None by default.
  virtual std::vector<std::string> compounds_of_heights(const std::string& /*vertical_code*/,
                                                        const std::string& /*geodetic_code*/) {
    return {};
  }
  // The same for the geographic 2D CRS on the datum, whose operations a geocentric CRS borrows: EPSG
  // records most datum shifts between geographic 2D CRSs. None by default.
  virtual std::optional<std::string> geographic_2d_code(const std::string& /*crs_code*/) { return std::nullopt; }
  // The projected CRSs of the database whose key is this one within rounding (1 cm, 1e-6 degree, and the
  // figure's own tolerances), any method: the few that identification then compares whole, as the index
  // keeps them. None by default.
  virtual std::vector<SharedCrsCandidate> projected_crs_like(const ProjectedKey& /*key*/) { return {}; }
  // The geocentric CRSs of the database on this figure. None by default.
  virtual std::vector<CrsCandidate> geocentric_crs_like(const FigureKey& /*figure*/) { return {}; }
  // The vertical or compound CRSs of the database of this name (ASCII case aside). None by default.
  virtual std::vector<CrsCandidate> crs_named(CrsKind /*kind*/, const std::string& /*name*/) { return {}; }
  // The current compound CRSs of the database made of this horizontal CRS and this vertical CRS, in code
  // order, with their names. None by default.
  virtual std::vector<CrsCandidate> compound_crss_of(const std::string& /*horizontal_code*/,
                                                     const std::string& /*vertical_code*/) {
    return {};
  }
  // The geographic 2D (or, `three_d`, 3D) CRSs of the database on this figure. None by default.
  virtual std::vector<CrsCandidate> geographic_crs_like(const FigureKey& /*figure*/, bool /*three_d*/) { return {}; }
  // The datums of the database that have a current geographic 2D CRS and whose name, an alias or ESRI's name
  // (crs/esri_geographic_names.hpp) has this key (datum_name_key), any figure. None by default.
  virtual std::vector<DatumCandidate> datums_named(const std::string& /*name_key*/) { return {}; }
  // Whether this key (datum_name_key) names a geodetic datum of the dataset on this figure (FigureKey's
  // figures_agree), by its name, an alias or ESRI's name, whether or not the datum has a current geographic
  // 2D CRS (datums_named lists only those that have). False by default.
  virtual bool names_datum_on_figure(const std::string& /*name_key*/, const FigureKey& /*figure*/) { return false; }
  // The figure of the dataset's geodetic datum (or datum ensemble) of this code; none where the dataset has
  // no such datum. None by default.
  virtual std::optional<FigureKey> geodetic_datum_figure(const std::string& /*datum_code*/) { return std::nullopt; }
  // The current geographic 2D CRS of the lowest code on the dataset's geodetic datum of this code, through
  // which the search reaches the datum's records; for a datum without one (ITRF2014), its geographic 3D CRS,
  // else its geocentric CRS, of the lowest code. None by default.
  virtual std::optional<std::string> geographic_crs_of_datum(const std::string& /*datum_code*/) {
    return std::nullopt;
  }
  // The members of the dataset's geodetic datum ensemble of this code (ETRS89, 6258: ETRS89-AUT [2002] and
  // the other realizations); none for a datum that is no ensemble. None by default.
  virtual std::vector<std::string> ensemble_members(const std::string& /*datum_code*/) { return {}; }
  // Those of the members that are on the ensemble's figure (crs/ensemble_kin.hpp), which identification
  // asks of the datum of every text: by default worked out at each call from the two above (the ensemble's
  // figure and each member's agree, FigureKey's figures_agree); a database works each out once for its
  // image.
  virtual std::shared_ptr<const std::set<std::string>> ensemble_members_of_figure(const std::string& datum_code);
  // The EPSG method code of a conversion of the database (a step of a concatenated operation may be one).
  // None by default.
  virtual std::optional<std::string> conversion_method_code(const std::string& /*code*/) { return std::nullopt; }

  // The two that say why they found nothing, for the callers that report it. The CRS of an EPSG code:
  // by default crs_by_code's, kind FileNotFoundOrInvalid when there is none; a database may explain more
  // (a deprecated code, another kind of object).
  virtual engine::OpResult<Crs> epsg_crs(std::uint32_t code);
  // The extent box of an object of the database (authority and code as texts); none when it has no usage.
  // By default kind Other: this lookup cannot tell.
  virtual engine::OpResult<std::optional<GeoBox>> extent_box(std::string_view authority, std::string_view code);
};

// A lookup over no database: every operation finds nothing. Stands in where no database is available,
// and is the base of test fakes that answer only some operations.
class EmptyDatabaseLookup : public DatabaseLookup {
 public:
  std::vector<DbHelmert> helmert_between(const std::string&, const std::string&) override { return {}; }
  std::vector<DbGridTransformation> grid_transformations_between(const std::string&, const std::string&) override {
    return {};
  }
  std::vector<DbConcatenatedOperation> concatenated_between(const std::string&, const std::string&) override {
    return {};
  }
  std::vector<DbOtherTransformation> other_transformations_between(const std::string&, const std::string&) override {
    return {};
  }
  std::optional<DbOtherTransformation> other_transformation_by_code(const std::string&) override { return {}; }
  std::optional<std::string> datum_code(const std::string&) override { return {}; }
  std::optional<DbBbox> extent_bbox(const std::string&) override { return {}; }
  std::optional<DbHelmert> helmert_by_code(const std::string&) override { return {}; }
  std::optional<DbGridTransformation> grid_transformation_by_code(const std::string&) override { return {}; }
  std::optional<DbConcatenatedOperation> concatenated_by_code(const std::string&) override { return {}; }
  std::optional<OperationEndpoints> operation_endpoints(const std::string&) override { return {}; }
  std::optional<crs::Crs> crs_by_code(const std::string&) override { return {}; }
  std::vector<DbHelmertStep> helmert_to_wgs84(const std::string&) override { return {}; }
  std::vector<DbHelmertRoute> helmert_routes_to_wgs84(const std::string&) override { return {}; }
  std::vector<Supersession> superseded_operations() override { return {}; }
};

}  // namespace meridra::crs
