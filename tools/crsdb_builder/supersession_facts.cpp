#include "supersession_facts.hpp"

#include "common/numbers.hpp"
#include "crs/superseded_generations.hpp"

namespace meridra::crsdb_builder {

SupersessionFacts supersession_facts(const std::vector<SupersessionEnds>& supersessions) {
  SupersessionFacts out;
  std::vector<crs::Supersession> chains;
  chains.reserve(supersessions.size());
  for (const SupersessionEnds& s : supersessions) {
    // A successor stated between other CRSs may join other datums: there it is no successor between the
    // record's own datums, and the record stands as a current one.
    const bool elsewhere =
        s.datums.has_value() && s.replacement_datums.has_value() && *s.datums != *s.replacement_datums;
    out.elsewhere.push_back(elsewhere);
    chains.push_back(crs::Supersession{{s.table, common::format_int(s.code)},
                                       {s.replacement_table, common::format_int(s.replacement)}, elsewhere});
  }
  for (const auto& [record, generation] : crs::superseded_generations(chains)) {
    if (const std::optional<std::int64_t> code = common::parse_int64(record.second)) {
      out.generation[{record.first, *code}] = generation;
    }
  }
  return out;
}

}  // namespace meridra::crsdb_builder
