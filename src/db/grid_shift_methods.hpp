// How the EPSG grid methods that move latitude and longitude, or geocentric coordinates, apply their grids,
// each as its formula in the dataset says (the methods that change heights are vertical_grid_methods'):
// - NTv2 and NTv1: latitude and longitude offsets in arc-seconds from one file, interpolated bilinearly at
//   the source position and added; the reverse iterates from the target position. A horizontal grid shift
//   (the NTv2 reader turns the file's positive-west longitude offsets east).
// - NADCON and NADCON5: one file per offset (latitude, longitude, and for NADCON5 (3D) ellipsoidal height),
//   which no grid operation reads together: a record runs only where the grid-alternatives table names one
//   file for the set. NADCON is then a horizontal grid shift; NADCON5, interpolated biquadratically, a
//   general grid shift, which for the 2D method keeps the height.
// - Geocentric translations by grid (IGN): translations interpolated at the point's position in the target
//   CRS (so found by iteration forward and read directly in reverse), added to the source's geocentric
//   coordinates: a geocentric grid shift between the two CRSs' ellipsoids.
// Every other method is refused with the reason: velocity grids (their offsets are velocities times a span
// of time), deformation models, NTv2 or velocities combined with a Helmert transformation whose parameters a
// grid record does not carry, offsets on a projected grid (OSTN), triangulated networks, program libraries,
// and interpolation between other transformations. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace meridra::db {

enum class GridShiftOperation {
  Horizontal,   // hgridshift
  Biquadratic,  // gridshift +interpolation=biquadratic
  Geocentric,   // xyzgridshift, the grid read at the target position (+grid_ref=output_crs)
};

struct GridShiftUse {
  GridShiftOperation operation = GridShiftOperation::Horizontal;
  // The method keeps one file per offset: a record runs only where one file stands for the set, and this
  // says why it cannot otherwise.
  std::string refusal_without_one_file;
  bool keeps_height = false;  // a 2D method: the general grid shift leaves the height alone
  std::string refusal;        // not empty: the method is not run, and this says why
};

// Any grid method that vertical_grid_use does not take; a method without a rule here is refused.
GridShiftUse grid_shift_use(std::string_view method_name);

// "uses <method>, which cannot be run: <why>", the form in which a record's refusal is told.
std::string method_refusal(std::string_view method_name, std::string_view why);

}  // namespace meridra::db
