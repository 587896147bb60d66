#include "crs/epsg_method_parameters.hpp"

#include <array>

namespace meridra::crs {
namespace {

constexpr std::string_view kLatitudeNatural = "Latitude of natural origin";
constexpr std::string_view kLongitudeNatural = "Longitude of natural origin";
constexpr std::string_view kScaleNatural = "Scale factor at natural origin";
constexpr std::string_view kFalseEasting = "False easting";
constexpr std::string_view kFalseNorthing = "False northing";
constexpr std::string_view kLatitudeFalse = "Latitude of false origin";
constexpr std::string_view kLongitudeFalse = "Longitude of false origin";
constexpr std::string_view kParallel1 = "Latitude of 1st standard parallel";
constexpr std::string_view kParallel2 = "Latitude of 2nd standard parallel";
constexpr std::string_view kEastingFalse = "Easting at false origin";
constexpr std::string_view kNorthingFalse = "Northing at false origin";
constexpr std::string_view kLatitudeCentre = "Latitude of projection centre";
constexpr std::string_view kLongitudeCentre = "Longitude of projection centre";
constexpr std::string_view kAzimuthCentre = "Azimuth at projection centre";
constexpr std::string_view kScaleCentre = "Scale factor at projection centre";
constexpr std::string_view kStandardParallel = "Latitude of standard parallel";
constexpr std::string_view kLongitudeOrigin = "Longitude of origin";

constexpr std::array<std::string_view, 4> kNaturalOrigin = {kLatitudeNatural, kLongitudeNatural, kFalseEasting,
                                                            kFalseNorthing};
constexpr std::array<std::string_view, 5> kNaturalOriginScaled = {kLatitudeNatural, kLongitudeNatural, kScaleNatural,
                                                                  kFalseEasting, kFalseNorthing};
constexpr std::array<std::string_view, 4> kTrueScaleParallel = {kParallel1, kLongitudeNatural, kFalseEasting,
                                                                kFalseNorthing};
constexpr std::array<std::string_view, 6> kTwoParallels = {kLatitudeFalse, kLongitudeFalse, kParallel1,
                                                           kParallel2,     kEastingFalse,   kNorthingFalse};
constexpr std::array<std::string_view, 7> kMichigan = {kLatitudeFalse, kLongitudeFalse, kParallel1,
                                                       kParallel2,     kEastingFalse,   kNorthingFalse,
                                                       "Ellipsoid scaling factor"};
constexpr std::array<std::string_view, 6> kLambertOneParallelB = {kLatitudeNatural, kScaleNatural,  kLatitudeFalse,
                                                                  kLongitudeFalse,  kEastingFalse, kNorthingFalse};
constexpr std::array<std::string_view, 5> kColombiaUrban = {kLatitudeNatural, kLongitudeNatural, kFalseEasting,
                                                            kFalseNorthing, "Projection plane origin height"};
constexpr std::array<std::string_view, 7> kHotineA = {kLatitudeCentre, kLongitudeCentre, kAzimuthCentre,
                                                      "Angle from Rectified to Skew Grid", kScaleCentre,
                                                      kFalseEasting, kFalseNorthing};
constexpr std::array<std::string_view, 7> kHotineB = {kLatitudeCentre, kLongitudeCentre, kAzimuthCentre,
                                                      "Angle from Rectified to Skew Grid", kScaleCentre,
                                                      "Easting at projection centre", "Northing at projection centre"};
constexpr std::array<std::string_view, 6> kLaborde = {kLatitudeCentre, kLongitudeCentre, kAzimuthCentre,
                                                      kScaleCentre,    kFalseEasting,    kFalseNorthing};
constexpr std::array<std::string_view, 6> kLocalOrthographic = {kLatitudeCentre, kLongitudeCentre,
                                                                kAzimuthCentre,  kScaleCentre,
                                                                "Easting at projection centre",
                                                                "Northing at projection centre"};
constexpr std::array<std::string_view, 7> kKrovak = {kLatitudeCentre,
                                                     kLongitudeOrigin,
                                                     "Co-latitude of cone axis",
                                                     "Latitude of pseudo standard parallel",
                                                     "Scale factor on pseudo standard parallel",
                                                     kFalseEasting,
                                                     kFalseNorthing};
// The Krovak Modified's evaluation point and coefficients are constants of its projection
// (fixed_method_parameters), stated beside these.
constexpr std::array<std::string_view, 19> kKrovakModified = {
    kLatitudeCentre, kLongitudeOrigin, "Co-latitude of cone axis", "Latitude of pseudo standard parallel",
    "Scale factor on pseudo standard parallel", kFalseEasting, kFalseNorthing, "Ordinate 1 of evaluation point",
    "Ordinate 2 of evaluation point", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"};
constexpr std::array<std::string_view, 4> kPolarB = {kStandardParallel, kLongitudeOrigin, kFalseEasting,
                                                     kFalseNorthing};
constexpr std::array<std::string_view, 4> kPolarC = {kStandardParallel, kLongitudeOrigin, kEastingFalse,
                                                     kNorthingFalse};
constexpr std::array<std::string_view, 3> kEqualEarth = {kLongitudeNatural, kFalseEasting, kFalseNorthing};
constexpr std::array<std::string_view, 4> kVerticalPerspective = {
    "Latitude of topocentric origin", "Longitude of topocentric origin", "Ellipsoidal height of topocentric origin",
    "Viewpoint height"};

struct MethodParameters {
  std::uint32_t code;
  std::span<const std::string_view> parameters;
};

// The dataset's table of parameter usage for the methods of crs/epsg_methods.hpp.
const MethodParameters kTable[] = {
    {1024, kNaturalOrigin},        // Popular Visualisation Pseudo Mercator
    {1026, kNaturalOrigin},        // Mercator (Spherical)
    {1027, kNaturalOrigin},        // Lambert Azimuthal Equal Area (Spherical)
    {1028, kTrueScaleParallel},    // Equidistant Cylindrical
    {1029, kTrueScaleParallel},    // Equidistant Cylindrical (Spherical)
    {1041, kKrovak},               // Krovak (North Orientated)
    {1042, kKrovakModified},       // Krovak Modified
    {1043, kKrovakModified},       // Krovak Modified (North Orientated)
    {1051, kMichigan},             // Lambert Conic Conformal (2SP Michigan)
    {1052, kColombiaUrban},        // Colombia Urban
    {1078, kEqualEarth},           // Equal Earth
    {1102, kLambertOneParallelB},  // Lambert Conic Conformal (1SP variant B)
    {1111, kNaturalOriginScaled},  // Transverse Mercator 3D
    {1119, kTwoParallels},         // Equidistant Conic
    {1125, kNaturalOrigin},        // Azimuthal Equidistant
    {1130, kLocalOrthographic},    // Local Orthographic
    {9801, kNaturalOriginScaled},  // Lambert Conic Conformal (1SP)
    {9802, kTwoParallels},         // Lambert Conic Conformal (2SP)
    {9803, kTwoParallels},         // Lambert Conic Conformal (2SP Belgium)
    {9804, kNaturalOriginScaled},  // Mercator (variant A)
    {9805, kTrueScaleParallel},    // Mercator (variant B)
    {9806, kNaturalOrigin},        // Cassini-Soldner
    {9807, kNaturalOriginScaled},  // Transverse Mercator
    {9808, kNaturalOriginScaled},  // Transverse Mercator (South Orientated)
    {9809, kNaturalOriginScaled},  // Oblique Stereographic
    {9810, kNaturalOriginScaled},  // Polar Stereographic (variant A)
    {9811, kNaturalOrigin},        // New Zealand Map Grid
    {9812, kHotineA},              // Hotine Oblique Mercator (variant A)
    {9813, kLaborde},              // Laborde Oblique Mercator
    {9815, kHotineB},              // Hotine Oblique Mercator (variant B)
    {9817, kNaturalOriginScaled},  // Lambert Conic Near-Conformal
    {9818, kNaturalOrigin},        // American Polyconic
    {9819, kKrovak},               // Krovak
    {9820, kNaturalOrigin},        // Lambert Azimuthal Equal Area
    {9822, kTwoParallels},         // Albers Equal Area
    {9826, kNaturalOriginScaled},  // Lambert Conic Conformal (West Orientated)
    {9827, kNaturalOrigin},        // Bonne
    {9828, kNaturalOrigin},        // Bonne (South Orientated)
    {9829, kPolarB},               // Polar Stereographic (variant B)
    {9830, kPolarC},               // Polar Stereographic (variant C)
    {9831, kNaturalOrigin},        // Guam Projection
    {9832, kNaturalOrigin},        // Modified Azimuthal Equidistant
    {9833, kNaturalOrigin},        // Hyperbolic Cassini-Soldner
    {9834, kTrueScaleParallel},    // Lambert Cylindrical Equal Area (Spherical)
    {9835, kTrueScaleParallel},    // Lambert Cylindrical Equal Area
    {9838, kVerticalPerspective},  // Vertical Perspective
    {9840, kNaturalOrigin},        // Orthographic
};

}  // namespace

std::span<const std::string_view> epsg_method_parameters(std::uint32_t method_code) {
  for (const MethodParameters& row : kTable) {
    if (row.code == method_code) return row.parameters;
  }
  return {};
}

}  // namespace meridra::crs
