// The datums of a database image under the keys of their names (crs::datum_name_key), for a text that
// names a datum without its code. A name may be held by several datums, and the index answers with the
// datums it names, in two rules of preference:
// - a datum's own name or alias names it before a name derived from one: a first realization that the
//   dataset calls "v1" ("RGF93 v1", called RGF93 until a second came) answers to the name without the
//   "v1" too, unless a datum's own name or alias is that name ("NAD83(CSRS)" is not "NAD83(CSRS)v1");
// - a name held by one datum ensemble and by datums that are not ensembles names the ensemble: the
//   ensemble is the system the name stands for, the others realizations called by its name (the dataset
//   calls ETRS89-IRE [ETRF2000] "ETRS89" too, as Northern Ireland does).
// Otherwise every datum of the name is given: a name that several datums carry alike ("Mhast") names none
// of them for sure, which the callers decide.
//
// Filled once, then read only: const members may be called from many threads. Every key's answer is made
// once when it is filled; a look-up, made within the build of a transformation where little of the index is
// in the caches, reads a slot or two of a flat table, its key and its answer, and allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meridra::db {

class DatumNames {
 public:
  // Adds a datum under the keys of its name and aliases; its number is the count of datums added before it.
  // requires: finish() not yet called.
  void add(const std::string& code, const std::vector<std::string>& names, bool ensemble);
  // Orders the entries for look-up; after it, only named() and code() may be called.
  void finish();
  // The numbers of the datums the key names, as above, in code order (numbers: the shorter text first).
  std::span<const std::uint32_t> named(std::string_view key) const;
  // The code of the datum of this number. requires: a number named() gave.
  const std::string& code(std::uint32_t datum) const { return codes_[datum]; }

 private:
  struct Entry {
    std::string key;
    std::uint32_t datum = 0;
    bool derived = false;
    bool ensemble = false;
  };
  // A key, as the first of its entries, and its answer in `answers_`; an empty slot answers none.
  struct Slot {
    std::uint32_t entry = 0, first = 0, count = 0;
  };
  static std::size_t hash(std::string_view key);
  std::vector<Entry> entries_;  // by key once finished
  std::vector<std::string> codes_;
  std::vector<std::uint32_t> answers_;
  std::vector<Slot> slots_;  // a power of two of them, at most half used
};

}  // namespace meridra::db
