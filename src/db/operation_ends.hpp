// Which CRSs the operation records of an image join: for each table of operations between CRSs (Helmert,
// grid, other, concatenated), the source and target codes of its current records with an allowed authority
// (the rows every list between CRSs reads from), and the CRSs that longitude rotations start from. Read
// once from the image, a table when a look-up first needs it, so that a search asks the image only for the
// lists that may hold something: most pairs of datums, and most twins of a datum, are joined by no record
// at all, and an empty list costs about as much to ask for as a full one.
//
// The answers are exact in one direction only: "no record" means the list is empty; "may" means that the
// list must be asked for (it may still come back empty, and it is what is asked when a table could not be
// read or a code is not a plain number).
//
// Thread-safe: look-ups may be made from many threads, on handles of the same image; one lock guards the
// index, held while a table is read.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace meridra::db {

class CrsDatabase;

class OperationEnds {
 public:
  enum class Table { Helmert, Grid, Other, Concatenated };

  OperationEnds();
  ~OperationEnds();
  OperationEnds(const OperationEnds&) = delete;
  OperationEnds& operator=(const OperationEnds&) = delete;

  // The index of the image `db` reads: one per process for the embedded image, one per handle for another.
  static std::shared_ptr<OperationEnds> of(const CrsDatabase& db);
  // The SQL texts of the whole lists it may read through `db`.
  static std::vector<std::string> statements(const CrsDatabase& db);

  // requires: `db` is a handle on the image the index is for; the codes are name tokens.
  // Whether a current record of `table` between EPSG CRSs runs from any of `sources` to any of `targets`
  // (the list between them holds a record); none when the index cannot tell.
  std::optional<bool> join(const CrsDatabase& db, Table table, const std::vector<std::string>& sources,
                           const std::vector<std::string>& targets);
  // The codes of `sources` and of `targets` (in their order) that the records of `table` join to one of
  // the other side: the list between these is the list between the whole two, found through the index of
  // the two codes rather than by reading every record of a source. Both lists as they are when the index
  // cannot tell; none when no record joins them, and the list between them is empty.
  struct Ends {
    std::vector<std::string> sources, targets;
  };
  std::optional<Ends> joined(const CrsDatabase& db, Table table, const std::vector<std::string>& sources,
                             const std::vector<std::string>& targets);
  // The codes (as plain numbers, ascending, each once) that the records of the grid, other and
  // concatenated tables join to `code`, from it or to it; none when `code` is not a plain number. A table
  // that cannot be read adds nothing.
  std::vector<std::string> joined_to(const CrsDatabase& db, const std::string& code);
  // False when no current longitude rotation (an other transformation of method 9601) has an EPSG source
  // CRS among `sources`.
  bool may_rotate_from(const CrsDatabase& db, const std::vector<std::string>& sources);

 private:
  std::optional<std::pair<std::vector<bool>, std::vector<bool>>> joining(const CrsDatabase& db, Table table,
                                                                          const std::vector<std::string>& sources,
                                                                          const std::vector<std::string>& targets);
  struct Tables;
  std::mutex mutex_;
  std::unique_ptr<Tables> tables_;
};

}  // namespace meridra::db
