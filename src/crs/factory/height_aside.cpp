#include "crs/factory/height_aside.hpp"

#include "crs/factory/database_candidates.hpp"
#include "crs/factory/pipeline_text.hpp"

namespace meridra::crs::detail {

std::optional<std::vector<std::string>> height_aside(const CandidateOperation& path) {
  std::optional<std::vector<std::string>> steps = pipeline_step_texts(path.operation.text);
  if (!steps.has_value()) return std::nullopt;
  const Crs& from = path.operation.source;
  const Crs& to = path.operation.target;
  if (!keeps_height_2d(from, to)) {
    // From a CRS with heights to one without, the height given is the ellipsoidal height the shift takes:
    // that way runs as written, the other as its exact inverse.
    const bool heights_from = from.axis_count() == 3, heights_to = to.axis_count() == 3;
    const bool against = heights_from != heights_to ? heights_to
                                                    : path.against_record.value_or(reads_after_inverse(*steps));
    return height_kept_steps(*steps, against, true);
  }
  steps->insert(steps->begin(), "+proj=push +v_3");
  steps->push_back("+proj=pop +v_3");
  return steps;
}

}  // namespace meridra::crs::detail
