/*
 * Builds default answers of the lookup from its narrower virtual queries, so an implementation
 * that overrides those queries changes these answers too. Pairs of codes fan out into the four
 * list queries, a code's CRS becomes a candidate or an error result, and ensemble members are
 * filtered by figure. Nothing is kept between calls.
 */
#include "crs/database_lookup.hpp"

#include "crs/identification_match.hpp"
#include "crs/superseded_generations.hpp"

namespace meridra::crs {

DbOperationsBetween DatabaseLookup::operations_between(const std::vector<std::string>& sources,
                                                      const std::vector<std::string>& targets) {
  DbOperationsBetween out;
  auto append = [](auto& to, auto from) {
    for (auto& r : from) to.push_back(std::move(r));
  };
  // Sources A, B and targets C, D are asked as A-C, A-D, B-C, B-D, and each pair's rows are
  // appended in the order they came; an empty side gives an empty answer.
  for (const std::string& s : sources) {
    for (const std::string& t : targets) {
      append(out.helmert, helmert_between(s, t));
      append(out.grid, grid_transformations_between(s, t));
      append(out.concatenated, concatenated_between(s, t));
      append(out.other, other_transformations_between(s, t));
    }
  }
  return out;
}

std::shared_ptr<const IdentificationCandidate> DatabaseLookup::identification_candidate(const std::string& crs_code) {
  std::optional<Crs> found = crs_by_code(crs_code);
  if (!found.has_value()) return nullptr;
  return std::make_shared<const IdentificationCandidate>(std::move(*found));
}

std::shared_ptr<const std::set<std::string>> DatabaseLookup::ensemble_members_of_figure(const std::string& datum_code) {
  auto out = std::make_shared<std::set<std::string>>();
  const std::vector<std::string> members = ensemble_members(datum_code);
  // A datum without members ends here, before any figure is looked up, with an empty set and not
  // null.
  if (members.empty()) return out;
  const std::optional<FigureKey> figure = geodetic_datum_figure(datum_code);
  for (const std::string& m : members) {
    const std::optional<FigureKey> member = geodetic_datum_figure(m);
    // An unknown figure agrees with nothing: if the ensemble's own is missing, no member is kept.
    if (figure.has_value() && member.has_value() && figures_agree(*figure, *member)) out->insert(m);
  }
  return out;
}

std::shared_ptr<const SupersededSet> DatabaseLookup::superseded_set() {
  return std::make_shared<const SupersededSet>(superseded_generations(superseded_operations()));
}

engine::OpResult<Crs> DatabaseLookup::epsg_crs(std::uint32_t code) {
  std::optional<Crs> found = crs_by_code(std::to_string(code));
  if (!found) return common::Err{engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid)};
  return std::move(*found);
}

engine::OpResult<std::optional<GeoBox>> DatabaseLookup::extent_box(std::string_view /*authority*/,
                                                                 std::string_view /*code*/) {
  // An error, because an empty optional would state that the object has no usage.
  return common::Err{engine::OpError(engine::OpErrorKind::Other)};
}

}  // namespace meridra::crs
