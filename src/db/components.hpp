// The look-ups of the parts a CRS is made of: ellipsoids, prime meridians, geodetic and projected CRS
// rows, datums and datum ensembles, units, vertical and compound CRS rows and conversions. Each takes an
// authority and a code (refused with kind IllegalArgValue unless both are name tokens), reads one table
// (or one join) and returns a plain record: kind FileNotFoundOrInvalid when no row matches, kind Other
// when a query fails or a required column is missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/crs_database_handle.hpp"

namespace meridra::db {

struct EllipsoidRecord {
  std::optional<double> inv_flattening;
  std::optional<double> semi_minor_axis;  // metres
  std::string name;
  std::string uom_auth_name, uom_code;    // the unit the axes are stored in ("EPSG", "9001" when none)
  double semi_major_axis = 0;             // metres
  double to_metre = 1;                    // the factor that brought the stored axes to metres
};

struct PrimeMeridianRecord {
  std::string name;
  std::string uom_code;
  double longitude = 0;  // as stored, in the unit uom_code
};

struct GeodeticCrsRecord {
  std::string name, type, datum_code;
};

struct ProjectedCrsRecord {
  std::string name, geodetic_crs_code, conversion_code;
};

struct GeodeticDatumRecord {
  std::string name, ellipsoid_code, prime_meridian_code;
};

struct UnitOfMeasureRecord {
  std::string name;
  std::string type;  // length, angle, scale or time
  double conv_factor = 0;  // the unit's size in the base unit of its kind (metre, radian, unity, second)
};

struct EnsembleMemberRecord {
  std::string member_auth_name, member_code, name;
};

struct DatumEnsembleRecord {
  std::optional<EllipsoidRecord> ellipsoid;  // geodetic ensembles only
  std::string auth_name, code;
  std::string name;
  std::vector<EnsembleMemberRecord> members;  // in ensemble sequence
  double accuracy = 0;                        // metres
};

struct VerticalCrsRecord {
  std::string name;
  std::string datum_code;
  std::string datum_name;  // empty when the datum's row is not found
  std::string uom_auth_name, uom_code;  // the first axis's unit
  std::string orientation;              // the first axis's orientation, empty when absent
};

struct CompoundCrsRecord {
  std::string name, horiz_crs_auth_name, horiz_crs_code, vertical_crs_auth_name, vertical_crs_code;
};

struct ConversionParameterRecord {
  std::string name;
  double value = 0;      // as stored; 0 when not a number
  std::string uom_code;  // empty when absent
};

struct ConversionRecord {
  std::string name;
  std::string method_name;
  std::vector<ConversionParameterRecord> parameters;  // at most seven, in slot order
};

engine::OpResult<EllipsoidRecord> query_ellipsoid(const CrsDatabase& db, std::string_view authority,
                                                  std::string_view code);
// The size in metres of a length unit; 1 for an invalid code, a failed look-up or another kind of unit.
double length_unit_factor(const CrsDatabase& db, std::string_view authority, std::string_view code);
engine::OpResult<PrimeMeridianRecord> query_prime_meridian(const CrsDatabase& db, std::string_view authority,
                                                           std::string_view code);
engine::OpResult<GeodeticCrsRecord> query_geodetic_crs(const CrsDatabase& db, std::string_view authority,
                                                       std::string_view code);
engine::OpResult<ProjectedCrsRecord> query_projected_crs(const CrsDatabase& db, std::string_view authority,
                                                         std::string_view code);
engine::OpResult<GeodeticDatumRecord> query_geodetic_datum(const CrsDatabase& db, std::string_view authority,
                                                           std::string_view code);
engine::OpResult<UnitOfMeasureRecord> query_unit_of_measure(const CrsDatabase& db, std::string_view authority,
                                                            std::string_view code);
// `kind` is "geodetic" or "vertical" (program constants only: it names the tables). No rows: empty list.
engine::OpResult<std::vector<EnsembleMemberRecord>> query_ensemble_members(const CrsDatabase& db,
                                                                           std::string_view kind,
                                                                           std::string_view authority,
                                                                           std::string_view code);
// None when the datum is no ensemble (its ensemble accuracy is not a number).
engine::OpResult<std::optional<DatumEnsembleRecord>> query_geodetic_datum_ensemble(const CrsDatabase& db,
                                                                                   std::string_view authority,
                                                                                   std::string_view code);
engine::OpResult<std::optional<DatumEnsembleRecord>> query_vertical_datum_ensemble(const CrsDatabase& db,
                                                                                   std::string_view authority,
                                                                                   std::string_view code);
engine::OpResult<VerticalCrsRecord> query_vertical_crs(const CrsDatabase& db, std::string_view authority,
                                                       std::string_view code);
engine::OpResult<CompoundCrsRecord> query_compound_crs(const CrsDatabase& db, std::string_view authority,
                                                       std::string_view code);
engine::OpResult<ConversionRecord> query_conversion(const CrsDatabase& db, std::string_view authority,
                                                    std::string_view code);

}  // namespace meridra::db
