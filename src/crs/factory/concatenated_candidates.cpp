#include "common/ascii_case.hpp"
#include "crs/authority_code.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/search_frames.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {
namespace {

// A nested concatenated operation is resolved only from a level of at most this depth.
constexpr int kMaxNesting = 16;

struct StepDirection {
  bool inverted = false;
  std::optional<std::string> from, to;
};

// Follows the chain of CRS codes: a step whose source is the current code runs forward, one whose target
// is the current code runs inverted; anything else loses track of the chain for good.
StepDirection step_direction(std::optional<std::string>& current, const std::string& step_code,
                             crs::DatabaseLookup& lookup) {
  StepDirection d;
  if (!current.has_value()) return d;
  auto ends = lookup.operation_endpoints(step_code);
  if (!ends.has_value()) {
    current.reset();
    return d;
  }
  if (ends->first == *current) {
    d.from = ends->first;
    d.to = ends->second;
    current = ends->second;
  } else if (ends->second == *current) {
    d.inverted = true;
    d.from = ends->second;
    d.to = ends->first;
    current = ends->first;
  } else {
    current.reset();
  }
  return d;
}

// A conversion that changes only how a height is written: between height and depth (EPSG method 1068) or
// to another unit (1069, 1104). Between the steps of a pipeline heights are metres up (height_frame.hpp),
// the CRSs at its two ends turn theirs into that and back, so such a step is no step there.
bool is_height_conversion(crs::DatabaseLookup& lookup, const std::string& code) {
  const std::optional<std::string> method = lookup.conversion_method_code(code);
  return method == "1068" || method == "1069" || method == "1104";
}

// The end of the step that lies on the vertical datum of `before`, the CRS that height conversions left
// the chain at (their own CRSs, a depth or a height in feet on that datum, are not recorded): the step
// starts there.
std::optional<std::string> end_on_datum_of(crs::DatabaseLookup& lookup, const std::string& before,
                                           const std::string& step_code) {
  const std::optional<crs::OperationEndpoints> ends = lookup.operation_endpoints(step_code);
  const std::optional<Crs> anchor = lookup.crs_by_code(before);
  if (!ends.has_value() || !anchor.has_value() || anchor->as_vertical() == nullptr) return std::nullopt;
  for (const std::string& end : {ends->first, ends->second}) {
    const std::optional<Crs> c = lookup.crs_by_code(end);
    if (c.has_value() && c->as_vertical() != nullptr && c->as_vertical()->datum == anchor->as_vertical()->datum) {
      return end;
    }
  }
  return std::nullopt;
}

void add_accuracy(ResolvedConcatenation& r, const std::optional<double>& accuracy) {
  if (!accuracy.has_value()) {
    r.has_accuracy = false;
    return;
  }
  r.accuracy += *accuracy;
}

}  // namespace

std::optional<Crs> crs_by_code_or_builtin(crs::DatabaseLookup& lookup, const std::string& code) {
  if (auto c = lookup.crs_by_code(code)) return c;
  auto builtin = crs_from_authority_code("EPSG", code);
  if (!builtin.ok()) return std::nullopt;
  return std::move(builtin).value();
}

std::optional<ResolvedConcatenation> resolve_concatenated(const Crs& source, const Crs& target,
                                                          const crs::DbConcatenatedOperation& record,
                                                          crs::DatabaseLookup& lookup, int depth) {
  if (record.step_codes.empty()) return std::nullopt;
  const int level = depth + 1;
  ResolvedConcatenation r;
  std::optional<std::string> current;
  if (record.source_crs_code.has_value()) {
    current = record.source_crs_code;
  } else if (auto ends = lookup.operation_endpoints(record.code)) {
    current = ends->first;
  }

  std::optional<std::string> before_conversions;
  for (const std::string& step_code : record.step_codes) {
    if (!current.has_value() && before_conversions.has_value()) {
      current = end_on_datum_of(lookup, *before_conversions, step_code);
    }
    const std::optional<std::string> before = current;
    const StepDirection dir = step_direction(current, step_code, lookup);
    if (dir.from.has_value()) before_conversions.reset();
    if (auto helmert = lookup.helmert_by_code(step_code)) {
      std::optional<Crs> from_crs, to_crs;
      if (dir.from.has_value()) {
        from_crs = crs_by_code_or_builtin(lookup, *dir.from);
        to_crs = crs_by_code_or_builtin(lookup, *dir.to);
      }
      std::string step_text = helmert_record_step_text(*helmert, dir.inverted);
      r.full_texts.push_back(cart_step_text(from_crs.has_value() ? *from_crs : source));
      r.full_texts.push_back(step_text);
      // Without a buildable CRS at the step's end, the chain's overall target closes the step.
      r.full_texts.push_back(cart_inverse_step_text(to_crs.has_value() ? *to_crs : target));
      r.helmert_texts.push_back(step_text);
      auto op = prepare_operation(source, target, pipeline_from_steps({step_text}));
      if (!op.ok()) return std::nullopt;
      CandidateOperation c = make_candidate_record(std::move(op).value(), helmert->name, helmert_method(*helmert));
      c.accuracy = helmert->accuracy;
      c.extent_code = helmert->extent_code;
      r.steps.push_back(std::move(c));
      add_accuracy(r, helmert->accuracy);
      continue;
    }
    if (auto grid = lookup.grid_transformation_by_code(step_code)) {
      // A method that cannot be run or a grid file that is missing ends the chain before its other steps
      // are looked up; a file that is there is read once, when the whole chain is compiled.
      if (grid->proj_string.empty() || !detail::grid_files_found(grid->grids, grid->proj_string)) return std::nullopt;
      auto c = grid_shift_candidate(source, target, *grid, dir.inverted);
      if (!c.has_value()) return std::nullopt;
      r.full_texts.push_back(dir.inverted ? invert_step_text(grid->proj_string) : grid->proj_string);
      r.steps.push_back(std::move(*c));
      r.all_helmert = false;
      add_accuracy(r, grid->accuracy);
      continue;
    }
    if (auto other = lookup.other_transformation_by_code(step_code)) {
      // The record's offset (a longitude rotation from a meridian other than Greenwich, mostly) reads
      // longitudes from its own CRSs' meridians; between the steps they count from Greenwich.
      if (!dir.from.has_value() || other->proj_string.empty()) return std::nullopt;
      const std::optional<Crs> from_crs = crs_by_code_or_builtin(lookup, *dir.from);
      const std::optional<Crs> to_crs = crs_by_code_or_builtin(lookup, *dir.to);
      auto c = other_transformation_candidate(source, target, *other, dir.inverted);
      if (!from_crs.has_value() || !to_crs.has_value() || !c.has_value()) return std::nullopt;
      r.full_texts.push_back(geographic_step_text_of(*from_crs, false));
      r.full_texts.push_back(dir.inverted ? invert_step_text(other->proj_string) : other->proj_string);
      r.full_texts.push_back(geographic_step_text_of(*to_crs, true));
      r.steps.push_back(std::move(*c));
      r.all_helmert = false;
      add_accuracy(r, other->accuracy);
      continue;
    }
    if (auto nested = lookup.concatenated_by_code(step_code)) {
      if (level > kMaxNesting) return std::nullopt;
      auto inner = resolve_concatenated(source, target, *nested, lookup, level);
      if (!inner.has_value()) return std::nullopt;
      if (!dir.inverted) {
        for (CandidateOperation& s : inner->steps) r.steps.push_back(std::move(s));
        r.full_texts.insert(r.full_texts.end(), inner->full_texts.begin(), inner->full_texts.end());
      } else {
        for (auto it = inner->steps.rbegin(); it != inner->steps.rend(); ++it) {
          auto inv = invert_candidate(*it);
          if (!inv.has_value()) return std::nullopt;
          r.steps.push_back(std::move(*inv));
        }
        for (std::string& t : invert_step_texts(inner->full_texts)) r.full_texts.push_back(std::move(t));
      }
      r.all_helmert = false;
      if (!inner->has_accuracy) r.has_accuracy = false;
      r.accuracy += inner->accuracy;
      continue;
    }
    if (is_height_conversion(lookup, step_code)) {
      if (before.has_value()) before_conversions = before;
      r.all_helmert = false;
      continue;
    }
    return std::nullopt;
  }
  return r;
}

std::optional<CandidateOperation> concatenated_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbConcatenatedOperation& record,
                                                         crs::DatabaseLookup& lookup, int depth,
                                                         bool exact_way_back) {
  auto r = resolve_concatenated(source, target, record, lookup, depth);
  if (!r.has_value()) return std::nullopt;
  // Between two CRSs without height the caller's third ordinate passes through, as in a single Helmert
  // shift: the ellipsoidal height a shift gives is no height of either CRS.
  std::vector<std::string> shift;
  if (r->all_helmert) {
    shift.push_back(cart_step_text(source));
    shift.insert(shift.end(), r->helmert_texts.begin(), r->helmert_texts.end());
    shift.push_back(cart_inverse_step_text(target));
  } else {
    shift = r->full_texts;
  }
  if (keeps_height_2d(source, target)) shift = height_kept_steps(shift, false, exact_way_back);
  std::vector<std::string> pieces = {projected_inverse_step_text(source), geographic_step_text_of(source, true)};
  pieces.insert(pieces.end(), shift.begin(), shift.end());
  pieces.push_back(geographic_step_text_of(target, false));
  pieces.push_back(projected_forward_step_text(target));
  auto op = prepare_operation(source, target, pipeline_from_steps(pieces));
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(), record.name, "Concatenated");
  // The dataset states the accuracy of the whole chain where it knows it (JGD2024 to JGD2024 (vertical)
  // height (2): 0.04 m, though its steps' add up to 0.06 m); the steps' sum stands in where it does not.
  if (record.accuracy.has_value()) {
    c.accuracy = record.accuracy;
  } else if (r->has_accuracy) {
    c.accuracy = r->accuracy;
  }
  c.extent_code = record.extent_code;
  c.steps = std::move(r->steps);
  c.against_record = false;
  return c;
}

std::optional<CandidateOperation> invert_candidate(const CandidateOperation& candidate) {
  const CompiledOperation& op = candidate.operation;
  auto inv = prepare_operation(op.target, op.source, invert_step_text(op.text));
  if (!inv.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(inv).value(), kInverseName + candidate.name,
                                               "Inverse of " + candidate.method);
  c.accuracy = candidate.accuracy;
  c.extent_code = candidate.extent_code;
  c.area_of_use = candidate.area_of_use;
  c.ballpark = candidate.ballpark;
  c.superseded = candidate.superseded;
  c.superseded_elsewhere = candidate.superseded_elsewhere;
  c.recorded = candidate.recorded;
  c.compiled_when_chosen = candidate.compiled_when_chosen;
  if (candidate.against_record.has_value()) c.against_record = !*candidate.against_record;
  return c;
}

}  // namespace meridra::crs
