/*
 * Looks up a grid method by name in a constant table and says either which PROJ operation applies
 * its grid or why the method is not run. A row gives the operation, whether the offsets sit in
 * separate files, whether heights stay, and a reason that is empty for a method that runs.
 * grid_shift_use copies the matching row into a GridShiftUse, and method_refusal turns each bare
 * reason into the full sentence a caller reports. A name without a row is refused too, so a new
 * method runs only once it is given a row.
 */
#include "db/grid_shift_methods.hpp"

#include "common/ascii_case.hpp"

namespace meridra::db {
namespace {

using common::equals_ignore_ascii_case;
using common::starts_with_ignore_ascii_case;

// The reasons are clauses without capital or full stop, since method_refusal puts them after
// "cannot be run: ".
constexpr std::string_view kSeparateFiles = "its offsets are in separate files, one per ordinate, and a grid shift "
                                            "reads them from one file";
constexpr std::string_view kVelocities = "it moves points by velocities from a grid times the time between their "
                                         "epoch and the model's, and points carry no epoch";
constexpr std::string_view kTin = "its offsets come from a triangulated network in a JSON file, not from a grid";

// Rows are filled by position, so a change in the order of these fields must be made in kRules
// too. The views point at string literals, which outlive every lookup.
struct Rule {
  std::string_view method;
  // Counts only where `refusal` is empty; the refused rows hold kHorizontal merely to fill the
  // field.
  GridShiftOperation operation;
  bool separate_files;  // one file per offset
  // Has an effect only for Biquadratic, where method_text then adds +no_z_transform.
  bool keeps_height;
  std::string_view refusal;
};

constexpr GridShiftOperation kHorizontal = GridShiftOperation::Horizontal;

// The grid methods of the dataset that do not change heights, each by its name.
constexpr Rule kRules[] = {
    {"NTv2", kHorizontal, false, false, {}},
    {"NTv1", kHorizontal, false, false, {}},
    {"NADCON", kHorizontal, true, false, {}},
    {"NADCON5 (2D)", GridShiftOperation::Biquadratic, true, true, {}},
    {"NADCON5 (3D)", GridShiftOperation::Biquadratic, true, false, {}},
    {"Geocentric translations (geog2D domain) by grid (IGN)", GridShiftOperation::Geocentric, false, false, {}},
    {"Geographic3D Offset using NEU velocity grid (NTv2_Vel)", kHorizontal, false, false,
     "its offsets are north, east and up velocities times the time between the source and target CRSs' epochs, "
     "which the database does not hold"},
    {"Geocentric translations using NEU velocity grid (gtg)", kHorizontal, false, false, kVelocities},
    {"Geocen translations by grid (gtg) & Geocen translations NEU velocities (gtg)", kHorizontal, false, false,
     kVelocities},
    {"Position Vector (geocen) & Geocen translations NEU velocities (gtg)", kHorizontal, false, false, kVelocities},
    {"Time-dep Coordinate Frame (geocen) & Geocen translations by XYZ vel (INADEFORM)", kHorizontal, false, false,
     kVelocities},
    {"New Zealand Deformation Model", kHorizontal, false, false,
     "it is a deformation model (velocities and earthquake patches in CSV files) evaluated at the points' epoch, "
     "and points carry no epoch"},
    {"NTv2 & Coordinate Frame rotation (geocentric domain)", kHorizontal, false, false,
     "it follows its NTv2 shift with a coordinate frame rotation whose seven parameters the grid record does not "
     "carry"},
    {"Ordnance Survey National Transformation", kHorizontal, false, false,
     "its offsets are eastings and northings in metres on a Transverse Mercator grid (ETRS89 / National Grid), "
     "where a grid shift adds offsets of latitude and longitude"},
    {"Cartesian Grid Offsets by TIN Interpolation (JSON)", kHorizontal, false, false, kTin},
    {"Geographic2D Offsets by TIN Interpolation (JSON)", kHorizontal, false, false, kTin},
    {"Cartesian Grid Offsets from Form Function", kHorizontal, false, false,
     "its offsets come from a finite element interpolation over an irregular network in a program library, not "
     "from a grid"},
    {"GNTRANS", kHorizontal, false, false,
     "it is a transformation in stages (Helmert, spline surface, prediction) run by a program library, not a grid "
     "shift"},
    {"Maritime Provinces polynomial interpolation", kHorizontal, false, false,
     "it interpolates residual files with a program, by a rule the dataset does not give"},
    {"Norway Offshore Interpolation", kHorizontal, false, false,
     "it interpolates between two other transformations by a rule the dataset leaves to its information source"},
};

}  // namespace

std::string method_refusal(std::string_view method_name, std::string_view why) {
  return "uses " + std::string(method_name) + ", which cannot be run: " + std::string(why);
}

// Whole names are compared, so "NADCON" does not catch "NADCON5 (2D)". For example, "nadcon5 (2d)"
// gives Biquadratic with keeps_height true, an empty refusal, and a refusal_without_one_file that
// begins "uses nadcon5 (2d), which cannot be run", in the caller's spelling.
GridShiftUse grid_shift_use(std::string_view method_name) {
  for (const Rule& r : kRules) {
    if (!equals_ignore_ascii_case(method_name, r.method)) continue;
    GridShiftUse use{r.operation, {}, r.keeps_height, {}};
    // Not a refusal by itself: method_text returns it only when one_file_for_set is false.
    if (r.separate_files) use.refusal_without_one_file = method_refusal(method_name, kSeparateFiles);
    if (!r.refusal.empty()) use.refusal = method_refusal(method_name, r.refusal);
    return use;
  }
  // No row matched. The operation keeps its default, Horizontal, so the refusal must be set on
  // both branches below, or an unknown method would run as a horizontal shift.
  GridShiftUse use;
  // Point motions change a point's coordinates from one epoch to another.
  use.refusal = method_refusal(method_name, starts_with_ignore_ascii_case(method_name, "Point motion")
                                                ? kVelocities
                                                : "no rule is known for how it applies its grid");
  return use;
}

}  // namespace meridra::db
