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
std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbHubPair& pair, crs::DatabaseLookup& lookup);
// Through WGS 84: the first record from the source's datum to it, the second from it to the target's datum,
// each backwards where it is marked `reversed` (stated from WGS 84, as DatabaseLookup::helmert_to_wgs84
// marks them); the area is where both hold.
std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbHelmertStep& first,
                                                         const crs::DbHelmertStep& second,
                                                         std::optional<crs::Usage> area);
// The pairs of a record between the source's datum and WGS 84 and one between the target's datum and WGS 84
// (either way), every pair whose two areas meet, in order of summed accuracy, each marked with the later
// generation of its records; a pair that no point would take is left out (one that a no less accurate pair
// of its generation covers wholly, or one that a pair nearer to current covers wholly; of two alike on one
// area, the one the candidates' order puts after the other: crs::named_before).
std::vector<CandidateOperation> helmert_pair_candidates(const Crs& source, const Crs& target,
                                                        const std::string& source_code,
                                                        const std::string& target_code, crs::DatabaseLookup& lookup,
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
