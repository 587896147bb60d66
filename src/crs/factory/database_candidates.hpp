// Candidates built from the CRS database's Helmert, concatenated and WGS 84 hub operations, read through
// the DatabaseLookup interface. The lookup is used from the calling thread only; a record that cannot give
// a working pipeline yields no candidate and no error.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {

using crs::CandidateOperation;

using CodeSet = std::set<std::string>;

// "Molodensky-Badekas" with a pivot point, else "Helmert".
std::string helmert_method(const crs::DbHelmert& record);
// "+proj=push +v_3" / "+proj=pop +v_3" when both CRSs have exactly two axes of their own.
bool keeps_height_2d(const Crs& source, const Crs& target);

// `inverse`: the record runs from the target CRS to the source CRS. `exact_way_back`: see OperationOptions.
std::optional<CandidateOperation> helmert_candidate(const Crs& source, const Crs& target,
                                                    const crs::DbHelmert& record, bool inverse,
                                                    bool exact_way_back = false);
// A Helmert record, or a concatenated operation of Helmert records, between a datum and WGS 84 as a route
// through WGS 84 joins it: its steps in turn from the datum toward WGS 84, each marked where it runs against
// its record (stated from WGS 84).
struct HubLeg {
  HelmertChain steps;
  std::string name;
  std::optional<double> accuracy;
  std::optional<std::string> extent_code;
};
// Through WGS 84: the first leg from the source's datum to it, the second from it to the target's datum
// (its steps run backwards, in reverse order); the area is where both hold.
std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target, const HubLeg& first,
                                                         const HubLeg& second, std::optional<crs::Usage> area);
// The routes through WGS 84: a candidate of each record between the source's datum and WGS 84 and each
// between the target's datum and WGS 84 (Helmert records either way, and concatenated operations of
// Helmert records to WGS 84: crs::DatabaseLookup::helmert_routes_to_wgs84) whose areas meet, in order of
// summed accuracy, marked with the later generation of its two records and with its route's legs
// (crs::HubRoute): each side's records ranked as that datum's own search to WGS 84 ranks them (`options` as
// there), so that a point takes the candidate of the two records each datum takes to WGS 84 alone there. A
// record that its side's ranking never takes (another of its side holds its whole area and always comes
// first) makes no candidate.
std::vector<CandidateOperation> helmert_pair_candidates(const Crs& source, const Crs& target,
                                                        const std::string& source_code,
                                                        const std::string& target_code,
                                                        const OperationOptions& options, crs::DatabaseLookup& lookup,
                                                        const SupersededSet& superseded);

struct ResolvedConcatenation {
  bool has_accuracy = true;
  double accuracy = 0;
  std::vector<CandidateOperation> steps;
  std::vector<std::string> full_texts;
  std::vector<std::string> helmert_texts;
  bool all_helmert = true;
};

std::optional<ResolvedConcatenation> resolve_concatenated(const Crs& source, const Crs& target,
                                                          const crs::DbConcatenatedOperation& record,
                                                          crs::DatabaseLookup& lookup, int depth);
std::optional<CandidateOperation> concatenated_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbConcatenatedOperation& record,
                                                         crs::DatabaseLookup& lookup, int depth,
                                                         bool exact_way_back = false);
std::optional<CandidateOperation> invert_candidate(const CandidateOperation& candidate);
std::optional<Crs> crs_by_code_or_builtin(crs::DatabaseLookup& lookup, const std::string& code);

std::optional<Towgs84> hub_parameters(const Crs& crs, const std::optional<std::string>& code,
                                      crs::DatabaseLookup& lookup);
std::vector<CandidateOperation> wgs84_hub_candidates(const Crs& source, const Crs& target, crs::DatabaseLookup& lookup,
                                                     const std::optional<std::string>& source_code,
                                                     const std::optional<std::string>& target_code,
                                                     const SupersededSet& superseded,
                                                     const CodeSet& used_codes, bool exact_way_back = false);

}  // namespace meridra::crs
