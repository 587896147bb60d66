/*
 * Holds the constant table that ties conversion method names to EPSG codes and PROJ projections,
 * and finds its rows by name or by code. Name lookups go through an index built on the first call,
 * while code lookups walk the table. Row order is part of the contract: rows that share a PROJ
 * keyword are told apart by their flags and then by position, so moving a row can change which
 * method a PROJ text is read as. The table is never written, so no call has to come before
 * another.
 */
#include "crs/epsg_methods.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/folded_name_index.hpp"

namespace meridra::crs {
namespace {

// Methods in the EPSG dataset carry their code; the others are methods PROJ knows under an EPSG-style
// name. Where the dataset has two codes for one name, the current one.
constexpr EpsgMethod kMethods[] = {
    {"Albers Equal Area", 9822, {"aea", ""}},
    {"Azimuthal Equidistant", 1125, {"aeqd", ""}},
    {"Modified Azimuthal Equidistant", 9832, {"aeqd", ""}},
    {"Guam Projection", 9831, {"aeqd", "guam"}},
    {"Aitoff", 0, {"aitoff", ""}},
    {"Bonne", 9827, {"bonne", ""}},
    {"Bonne (South Orientated)", 9828, {"bonne", "axis=wsu"}},
    {"Cassini-Soldner", 9806, {"cass", ""}},
    {"Hyperbolic Cassini-Soldner", 9833, {"cass", "hyperbolic"}},
    {"Lambert Cylindrical Equal Area", 9835, {"cea", ""}},
    {"Lambert Cylindrical Equal Area (Spherical)", 9834, {"cea", "R_A"}},
    {"Colombia Urban", 1052, {"col_urban", ""}},
    {"Compact Miller", 0, {"comill", ""}},
    {"Craster Parabolic", 0, {"crast", ""}},
    {"Eckert I", 0, {"eck1", ""}},
    {"Eckert II", 0, {"eck2", ""}},
    {"Eckert III", 0, {"eck3", ""}},
    {"Eckert IV", 0, {"eck4", ""}},
    {"Eckert V", 0, {"eck5", ""}},
    {"Eckert VI", 0, {"eck6", ""}},
    {"Equidistant Cylindrical", 1028, {"eqc", ""}},
    {"Equidistant Cylindrical (Spherical)", 1029, {"eqc", ""}},
    {"Equidistant Conic", 1119, {"eqdc", ""}},
    {"Equal Earth", 1078, {"eqearth", ""}},
    {"Gall Stereographic", 0, {"gall", ""}},
    {"Geostationary Satellite (Sweep Y)", 0, {"geos", ""}},
    {"Geostationary Satellite (Sweep X)", 0, {"geos", "sweep=x"}},
    {"Gnomonic", 0, {"gnom", ""}},
    {"Goode Homolosine", 0, {"goode", ""}},
    {"Gauss-Schreiber Transverse Mercator", 0, {"gstmerc", ""}},
    {"Interrupted Goode Homolosine", 0, {"igh", ""}},
    {"Krovak (North Orientated)", 1041, {"krovak", ""}},
    {"Krovak", 9819, {"krovak", "axis=swu"}},
    {"Laborde Oblique Mercator", 9813, {"labrd", ""}},
    {"Lambert Azimuthal Equal Area", 9820, {"laea", ""}},
    {"Lambert Azimuthal Equal Area (Spherical)", 1027, {"laea", "R_A"}},
    {"Lambert Conic Conformal (1SP)", 9801, {"lcc", ""}},
    {"Lambert Conic Conformal (2SP)", 9802, {"lcc", ""}},
    {"Lambert Conic Conformal (1SP variant B)", 1102, {"lcc", ""}},
    {"Lambert Conic Conformal (2SP Belgium)", 9803, {"lcc", ""}},
    {"Lambert Conic Conformal (2SP Michigan)", 1051, {"lcc", ""}},
    {"Lambert Conic Conformal (West Orientated)", 9826, {"lcc", "axis=wnu"}},
    {"Lambert Conic Near-Conformal", 9817, {"lcca", ""}},
    {"Loximuthal", 0, {"loxim", ""}},
    {"Flat Polar Quartic", 0, {"mbtfpq", ""}},
    {"Mercator (1SP)", 0, {"merc", ""}},
    {"Mercator (2SP)", 0, {"merc", ""}},
    {"Mercator (variant A)", 9804, {"merc", ""}},
    {"Mercator (variant B)", 9805, {"merc", ""}},
    {"Mercator (Spherical)", 1026, {"merc", "R_C"}},
    {"Miller Cylindrical", 0, {"mill", "R_A"}},
    {"Krovak Modified (North Orientated)", 1043, {"mod_krovak", ""}},
    {"Krovak Modified", 1042, {"mod_krovak", "axis=swu"}},
    {"Mollweide", 0, {"moll", ""}},
    {"Natural Earth", 0, {"natearth", ""}},
    {"Natural Earth II", 0, {"natearth2", ""}},
    {"Vertical Perspective", 9838, {"nsper", ""}},
    {"New Zealand Map Grid", 9811, {"nzmg", ""}},
    {"Hotine Oblique Mercator (variant B)", 9815, {"omerc", ""}},
    {"Hotine Oblique Mercator (variant A)", 9812, {"omerc", "no_uoff"}},
    {"Orthographic", 9840, {"ortho", ""}},
    {"Local Orthographic", 1130, {"ortho", ""}},
    {"Patterson", 0, {"patterson", ""}},
    {"American Polyconic", 9818, {"poly", ""}},
    {"Quadrilateralized Spherical Cube", 0, {"qsc", ""}},
    {"Quartic Authalic", 0, {"qua_aut", ""}},
    {"Robinson", 0, {"robin", ""}},
    {"Spherical Cross-Track Height", 0, {"sch", ""}},
    {"Sinusoidal", 0, {"sinu", ""}},
    {"Stereographic", 0, {"stere", ""}},
    {"Polar Stereographic (variant A)", 9810, {"stere", ""}},
    {"Polar Stereographic (variant B)", 9829, {"stere", ""}},
    {"Polar Stereographic (variant C)", 9830, {"stere", ""}},
    {"Oblique Stereographic", 9809, {"sterea", ""}},
    {"Transverse Cylindrical Equal Area", 0, {"tcea", ""}},
    {"Transverse Mercator", 9807, {"tmerc", ""}},
    {"Transverse Mercator 3D", 1111, {"tmerc", ""}},
    {"Transverse Mercator (3D)", 0, {"tmerc", ""}},
    {"Transverse Mercator (3-degree Gauss-Kruger)", 0, {"tmerc", ""}},
    {"Gauss-Kruger", 0, {"tmerc", ""}},
    {"Gauss Kruger", 0, {"tmerc", ""}},
    {"Transverse Mercator (South Orientated)", 9808, {"tmerc", "axis=wsu"}},
    {"Two Point Equidistant", 0, {"tpeqd", ""}},
    {"Van Der Grinten", 0, {"vandg", "R_A"}},
    {"Wagner I", 0, {"wag1", ""}},
    {"Wagner II", 0, {"wag2", ""}},
    {"Wagner III", 0, {"wag3", ""}},
    {"Wagner IV", 0, {"wag4", ""}},
    {"Wagner V", 0, {"wag5", ""}},
    {"Wagner VI", 0, {"wag6", ""}},
    {"Wagner VII", 0, {"wag7", ""}},
    {"Popular Visualisation Pseudo Mercator", 1024, {"webmerc", ""}},
    {"Winkel I", 0, {"wink1", ""}},
    {"Winkel II", 0, {"wink2", ""}},
    {"Winkel Tripel", 0, {"wintri", ""}},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run. epsg_method_for_projection
// takes a later row of a keyword only if it has more matching flags, so the first of equals wins.
// For "tmerc" without flags that is Transverse Mercator (9807), ahead of Transverse Mercator 3D
// (1111); with axis=wsu, the one matching flag of the South Orientated row (9808) beats the zero
// flags of 9807.
std::span<const EpsgMethod> epsg_methods() { return kMethods; }

// Only letter case is forgiven: "mercator (VARIANT A)" finds 9804, but hyphens, blanks and
// underscores must match, which is why "Gauss-Kruger" and "Gauss Kruger" have a row each. A caller
// holding a WKT1 name has to turn its underscores into blanks first, as
// projects_on_semi_major_sphere does.
const EpsgMethod* epsg_method_by_name(std::string_view method_name) {
  // A reading of one projected CRS asks for its method a few dozen times (each parameter's key, the signs
  // of its false origin), among some hundred methods: the table is filed by name once. The first method
  // of a name in table order is the one found, as a walk of the table finds it.
  // Never destroyed: a transformer may be built while the interpreter exits.
  static const auto* const by_name =
      new common::FoldedNameIndex<EpsgMethod>(kMethods, [](const EpsgMethod& m) { return m.name; });
  // A name without a row gives nullptr, which callers must test before reading the code or
  // projection; epsg_projection turns it into nullopt.
  return by_name->find(method_name);
}

// Nonzero codes are unique in the table, so the first match is the only one. A new row must keep
// this, or the later of two rows with one code could not be reached from here.
const EpsgMethod* epsg_method_by_code(std::uint32_t code) {
  // Zero marks the many rows without an EPSG code, so it identifies none of them. Without this
  // test the walk would stop at the first such row and return Aitoff.
  if (code == 0) return nullptr;
  for (const EpsgMethod& m : kMethods) {
    // The loop variable is a reference, so this is the address of the table's own row and outlives
    // the call. A copy in the loop would leave the pointer dangling.
    if (m.code == code) return &m;
  }
  // A code may be valid in EPSG and still end here, when its method has no row with a PROJ
  // projection.
  return nullptr;
}

}  // namespace meridra::crs
