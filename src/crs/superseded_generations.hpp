// The generation of each superseded operation: how far the dataset's chains of supersession part it from a
// current record. EPSG succeeds a record by one it holds better, and that one in turn by another
// (CH1903 to WGS 84 (1) by (2), (2) by the CHENyx06 grid record (3)); the search ranks a superseded record
// after the current ones, and after the superseded ones of a lower generation. Pure functions.
#pragma once

#include <cstdint>
#include <vector>

#include "crs/lookup_records.hpp"

namespace meridra::crs {

// Each superseded operation of `supersessions` with its generation: 1 where some record that succeeds it is
// current (superseded by none), else one more than the lowest generation of the records that succeed it. A
// record whose every chain runs in a circle without reaching a current record (which the dataset should
// never hold) takes kLastGeneration. A supersession by a record between other datums (`elsewhere`) counts
// in no chain: between the record's own datums it is no successor, and the record stands there as a current
// one, only giving way to those that are current without such a mark and as accurate (generation 0, and
// marked `elsewhere` by marks_in), while a record superseded by it is superseded by a record of generation 0.
SupersededSet superseded_generations(const std::vector<Supersession>& supersessions);

// The generation of `record` in `superseded`; 0 for a current one.
std::uint8_t generation_in(const SupersededSet& superseded, const SupersededOperation& record);
// What the supersessions say of a record, as a candidate made of it carries it: its generation, and whether
// the dataset supersedes it by records between other datums alone.
struct SupersededMarks {
  std::uint8_t generation = 0;
  bool elsewhere = false;
};
SupersededMarks marks_in(const SupersededSet& superseded, const SupersededOperation& record);
// The marks of a candidate, or of anything that carries a candidate's marks.
template <class C>
SupersededMarks marks_of(const C& c) noexcept {
  return {c.superseded, c.superseded_elsewhere};
}
// The marks of something made of two: the later generation, and superseded elsewhere where either is.
constexpr SupersededMarks joined_marks(SupersededMarks a, SupersededMarks b) noexcept {
  return {a.generation > b.generation ? a.generation : b.generation, a.elsewhere || b.elsewhere};
}
// Puts the marks of one of its parts on a candidate made of several.
template <class C>
void add_marks(C& c, SupersededMarks part) noexcept {
  const SupersededMarks joined = joined_marks(marks_of(c), part);
  c.superseded = joined.generation;
  c.superseded_elsewhere = joined.elsewhere;
}

}  // namespace meridra::crs
