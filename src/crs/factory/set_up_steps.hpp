// The projection step texts whose compilation succeeded in this process, as the check that a transformation
// can use a CRS (crs/factory/usable_crs.hpp) compiles them: a program that reads many texts of CRSs in a
// few projections (a folder of .prj files, a WKT per request) sets each projection up once to check it,
// not once per text. Compiling a step that names no file depends on its text alone, so a text that
// compiled compiles again; a step that names a file (a grid, a tin, an init file) depends on what is on
// disk at the time and is never kept, nor is a step that failed (its error is made again, with its
// message). At most kSetUpStepsCapacity texts are kept, the oldest given up first. Any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace meridra::crs {

inline constexpr std::size_t kSetUpStepsCapacity = 64;

// Whether the step's compilation could hang on anything but its text: it names a file.
bool step_names_file(std::string_view step);

// Whether keep_set_up_step kept exactly this text.
bool step_set_up_before(std::string_view step);

// Keeps a text whose compilation succeeded (a text that names a file is not kept).
// requires: the step compiled.
void keep_set_up_step(std::string_view step);

}  // namespace meridra::crs
