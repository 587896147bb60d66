// A PROJ string's CRS checked for use with the reader's set-up of its projection and with the full check,
// which compiles the projection's step: the sweeps over projections and over the dataset's CRSs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "crs/factory/usable_crs.hpp"
#include "crs/proj_string_reader.hpp"

namespace meridra::crs::testing {

struct SetUpTally {
  int answered = 0;  // the reader's set-up stood in for the check
  int compiled = 0;  // the check compiled the step
  int refused = 0;
};

// The answer with the reader's set-up against the full check's, for a text the reader takes: the same
// acceptance, the same message; and where the set-up stands in, the full check accepts.
inline void compare_with_full_check(const std::string& text, SetUpTally& tally) {
  engine::OpResult<CrsAsRead> read = read_proj_string(text);
  if (!read.ok()) return;
  const engine::OpStatus full = check_usable_crs(read->crs);
  const engine::OpResult<Crs> full_form = usable_form(read->crs);
  const bool stands = read->projection.has_value() && set_up_answers_check(read->crs, *read->projection);
  const engine::OpResult<Crs> quick = usable_form(*read);
  ASSERT_EQ(full_form.ok(), quick.ok()) << text;
  if (!quick.ok()) {
    EXPECT_EQ(quick.error().fmt(), full_form.error().fmt()) << text;
  }
  if (stands) {
    EXPECT_TRUE(full.ok()) << text << ": " << (full.ok() ? "" : full.error().fmt());
  }
  (stands ? tally.answered : tally.compiled) += 1;
  if (!quick.ok()) ++tally.refused;
}

}  // namespace meridra::crs::testing
