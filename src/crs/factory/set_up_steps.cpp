#include "crs/factory/set_up_steps.hpp"

#include <string>

#include "common/kept_by_text.hpp"

namespace meridra::crs {

namespace {

// The texts kept, each with nothing beside it.
using Kept = common::KeptByText<bool, kSetUpStepsCapacity>;

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: CRSs may be read while the interpreter exits
  return *k;
}

}  // namespace

bool step_names_file(std::string_view step) {
  // The keys whose values are files: grids of every kind ("grids", "nadgrids", "geoidgrids"), a tin or
  // other file ("file"), an init file ("init"). Each "=" of the text is looked behind, in one walk.
  for (std::size_t at = step.find('='); at != std::string_view::npos; at = step.find('=', at + 1)) {
    const std::string_view before = step.substr(0, at);
    if (before.ends_with("grids") || before.ends_with("file") || before.ends_with("init")) return true;
  }
  return false;
}

bool step_set_up_before(std::string_view step) {
  // A text that names a file is never kept (keep_set_up_step): the set holds no such text to find.
  return kept().find(step).has_value();
}

void keep_set_up_step(std::string_view step) {
  if (step_names_file(step)) return;
  kept().keep(std::string(step), true);
}

}  // namespace meridra::crs
