#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {

std::string helmert_method(const crs::DbHelmert& record) {
  return record.pivot.has_value() ? "Molodensky-Badekas" : "Helmert";
}

bool keeps_height_2d(const Crs& source, const Crs& target) {
  auto own_axes = [](const Crs& c) -> std::size_t {
    switch (c.kind()) {
      case CrsKind::Geographic:
      case CrsKind::Geocentric:
      case CrsKind::Projected:
      case CrsKind::DerivedProjected:
      case CrsKind::Vertical:
        return c.axis_count();
      default:
        return 0;
    }
  };
  return own_axes(source) == 2 && own_axes(target) == 2;
}

std::optional<CandidateOperation> helmert_candidate(const Crs& source, const Crs& target,
                                                    const crs::DbHelmert& record, bool inverse) {
  const bool keep = keeps_height_2d(source, target);
  std::string text = pipeline_from_steps({
      projected_inverse_step_text(source),
      geographic_step_text_of(source, true),
      keep ? "+proj=push +v_3" : "",
      cart_step_text(source),
      helmert_record_step_text(record, inverse),
      cart_inverse_step_text(target),
      keep ? "+proj=pop +v_3" : "",
      geographic_step_text_of(target, false),
      projected_forward_step_text(target),
  });
  auto op = instantiate_operation(source, target, std::move(text));
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(), record.name, helmert_method(record));
  c.accuracy = record.accuracy;
  c.extent_code = record.extent_code;
  return c;
}

std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbHubPair& pair, crs::DatabaseLookup& lookup) {
  auto first = lookup.helmert_by_code(pair.source_helmert_code);
  if (!first.has_value()) return std::nullopt;
  auto second = lookup.helmert_by_code(pair.target_helmert_code);
  if (!second.has_value()) return std::nullopt;
  std::optional<double> accuracy;
  if (first->accuracy.has_value() || second->accuracy.has_value()) {
    accuracy = first->accuracy.value_or(0.0) + second->accuracy.value_or(0.0);
  }
  std::string text = pipeline_from_steps({
      projected_inverse_step_text(source),
      geographic_step_text_of(source, true),
      cart_step_text(source),
      helmert_record_step_text(*first, false),
      helmert_record_step_text(*second, true),
      cart_inverse_step_text(target),
      geographic_step_text_of(target, false),
      projected_forward_step_text(target),
  });
  auto op = instantiate_operation(source, target, std::move(text));
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(
      std::move(op).value(), first->name + " + " + second->name + " (via hub " + pair.hub_crs_code + ")", "Helmert");
  c.accuracy = accuracy;
  c.area_of_use = crs::extent_intersection(first->extent_code, second->extent_code, lookup);
  return c;
}

}  // namespace meridra::crs
