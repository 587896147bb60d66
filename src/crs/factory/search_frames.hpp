// The machinery one operation search between two CRSs shares with the searches it starts: what held
// database operations back (grid files missing, methods refused), the frames of steps set around the
// candidates so that each is compiled once in the form it runs in, and the small list helpers of the
// candidate builders. For the operation factory's own files; runs on the caller's thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"

namespace meridra::crs::detail {

using List = std::vector<CandidateOperation>;

// What holds database operations back: the grid files missing, each named once, in the order met, and
// the records whose method cannot be run, each with its reason. A concatenated operation that could not be
// built is only kept: what its grid steps lack is worked out (settle) when the pair ends with no candidate
// at all, the one case the names are wanted for.
class MissingGrids {
 public:
  MissingGrids(std::vector<std::string>* names, std::vector<std::string>* refusals)
      : names_(names), refusals_(refusals) {}
  // The grid `name` of the record `record` (of the extent `extent`) is not on the search path: it joins the
  // names said not to be found when it is of a format that is read, else the record joins the refusals with
  // that reason. Each entry's extent is noted for a HeldBackAreas standing on the thread.
  void note(const std::string& record, const std::string& name, const std::optional<std::string>& extent = {});
  // A grid file that is there but cannot be read holds its record back as a missing one does: the record's
  // name and `why` (the reader's message, which names the file) join the refusals.
  void unreadable(const std::string& record, const std::string& why, const std::optional<std::string>& extent = {});
  void refuse(const crs::DbGridTransformation& record);
  void keep_unbuilt(const crs::DbConcatenatedOperation& record) {
    if (names_ != nullptr) unbuilt_.push_back(record);
  }
  void settle(crs::DatabaseLookup* lookup);
  // How many records a missing grid or a method that cannot be run has held back so far: a search that
  // finds none of its own can tell whether the dataset had any.
  std::size_t held_back() const noexcept { return held_back_; }
  void hold_back(std::size_t count) noexcept { held_back_ += count; }
  std::vector<std::string>* names() const noexcept { return names_; }
  std::vector<std::string>* refusals() const noexcept { return refusals_; }

 private:
  std::vector<std::string>* names_;
  std::vector<std::string>* refusals_;
  std::vector<crs::DbConcatenatedOperation> unbuilt_;
  std::size_t held_back_ = 0;
};

// The first grid of the record that is not on the search path, or is there but cannot be read, is the
// reason it is skipped.
bool grids_available(const std::vector<std::string>& names, const OperationOptions& options, MissingGrids& missing,
                     const std::string& record, const std::string& step_text,
                     const std::optional<std::string>& extent = {});

// Whether the grid search path holds every file of a record's grid list, each one readable as the record's
// step text reads it (an empty name and "null", in any case, need none).
bool grid_files_found(const std::vector<std::string>& names, const std::string& step_text);

// Steps set around the candidates of a search before they are compiled, so that each candidate is compiled
// once, in the form it runs in: the heights of a vertical CRS turned into metres up and back, the height set
// aside around the horizontal operation of a compound pair. A frame runs from and to its own CRSs and wraps
// what the frames before it made.
struct Frame {
  const Crs* source;
  const Crs* target;
  std::vector<std::string> before, after;
};
using Frames = std::vector<Frame>;

// `first`, then `outer`.
Frames framed_in(Frame first, const Frames& outer);

// The candidates run from and to the heights of the two CRSs, then in `outer`: the operations take and give
// metres up, a vertical CRS or the vertical part of a compound CRS may count in feet or downwards.
Frames with_heights(const Crs& source, const Crs& target, const Frames& outer);

// Sets the frames around the candidates and compiles each once, but for those of superseded records and those
// of Helmert records alone (CandidateOperation::compiled_when_chosen), which stay prepared (compiled by the
// transformer when a point first takes one); drops those whose framed text cannot be made for the frames' CRSs
// or does not compile. Returns whether the compiler refused any for another reason than a file it could not
// read: a grid file that is there but cannot be read holds its candidate back as a missing grid does. Every
// reason (for a grid file, the file and why) joins `refusals`, which the user is told when the pair is left
// with no candidate.
bool compile_kept(List& list, const Frames& frames, std::vector<std::string>* refusals,
                  std::size_t* file_refusals = nullptr);
// The same in a search that keeps `missing`: each candidate held back by a grid file that is there but
// cannot be read as its step reads it (an NTv2 file under a geoid model's name) counts as held back.
bool compile_kept(List& list, const Frames& frames, MissingGrids& missing);

// What a search keeps of its compiles: whether the compiler refused a candidate. When that leaves the pair
// with none, the ballpark stands in (create_operations).
struct Compiled {
  std::vector<std::string>* refusals = nullptr;
  bool refused = false;
  void add(List& out, List candidates, const Frames& frames);
};

// `c` alone in a list, or none.
List single(std::optional<CandidateOperation> c);

// The horizontal candidates of a path worth joining with height operations: the best, then each other
// whose area no better one wholly covers, where a point could take none of those (NAD83(HARN) reaches
// NAD83(NSRS2007) in Alaska only through WGS 84). One that gives way to a later one does not cover it, nor
// does a route through WGS 84 (crs::HubRoute), which runs only where its records are its datums' choices.
List covering(List path, crs::DatabaseLookup& lookup);

// The first component of a compound CRS; any other CRS stands as its own horizontal part.
const Crs& horizontal_part(const Crs& crs);

// The candidates in `outer`. A conversion or a compound candidate that did not compile leaves the ballpark
// between the two CRSs, as it would have, when it leaves no candidate at all. The search itself, defined
// with its entry (create_operations.cpp) and entered again by the search of a compound pair's parts.
List framed_operations(const Crs& source, const Crs& target, const OperationOptions& options,
                       crs::DatabaseLookup* lookup, std::vector<std::string>* missing_grids,
                       std::vector<std::string>* refusals, const Frames& outer);

}  // namespace meridra::crs::detail
