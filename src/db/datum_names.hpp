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
// Filled once, then read only: const members may be called from many threads.
#pragma once

#include <string>
#include <vector>

namespace meridra::db {

class DatumNames {
 public:
  // Adds a datum under the keys of its name and aliases. requires: finish() not yet called.
  void add(const std::string& code, const std::vector<std::string>& names, bool ensemble);
  // Orders the entries for look-up; after it, only named() may be called.
  void finish();
  // The codes of the datums the key names, as above, in code order (numbers: the shorter text first).
  std::vector<std::string> named(const std::string& key) const;

 private:
  struct Entry {
    std::string key;
    std::string code;
    bool derived = false;
    bool ensemble = false;
  };
  std::vector<Entry> entries_;
};

}  // namespace meridra::db
