// The one process-wide door to the CRS database. The database itself is opened through the one opener
// that its implementation (or an embedder, or a test) installs here; the facade, the module's EPSG lookups
// and identification all come through this door. open_crs_database opens the database anew at every call;
// lend_crs_database lends one of the handles kept by the process where the installed database never changes
// (the embedded image). Without an installed opener the database is "not available": opening fails with kind
// Other, exactly as a failed open does, so every caller takes its failure path.
// Thread-safe: the opener is read under a shared lock, and a kept handle serves one caller at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/geo_box.hpp"
#include "crs/identify.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::db {

// Opens a private connection; an error means "no database".
using DatabaseOpener = std::function<engine::OpResult<std::unique_ptr<crs::DatabaseLookup>>()>;

// Whether every handle the opener opens answers every look-up alike for as long as the opener is installed
// (a constant image), so that a handle may serve one call after another.
enum class DatabaseContents { MayChange, Constant };

// Installs (or, with an empty function, removes) the process-wide opener. The handles kept for the opener
// installed before are dropped, and those lent out are not kept when they come back.
void set_database_opener(DatabaseOpener opener, DatabaseContents contents = DatabaseContents::MayChange);
// The opener of the database image the module embeds, which never changes; the module installs it when it
// starts, as Constant.
DatabaseOpener embedded_database_opener();

// A freshly opened database as the lookup interface; kind Other when none is available.
engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> open_crs_database();

// A database handle lent for one call, and given back when the value is dropped: a handle the process keeps
// (opened by the first call that found none free) where the installed database is Constant, else one opened
// for the call. Movable, not copyable; used by one thread at a time.
class LentDatabase {
 public:
  LentDatabase(LentDatabase&&) noexcept = default;
  LentDatabase& operator=(LentDatabase&&) = delete;
  LentDatabase(const LentDatabase&) = delete;
  LentDatabase& operator=(const LentDatabase&) = delete;
  ~LentDatabase();

  // requires: not moved from.
  crs::DatabaseLookup& operator*() const noexcept { return *lookup_; }
  crs::DatabaseLookup* get() const noexcept { return lookup_.get(); }
  // The number of the installation whose constant database the handle reads, which no other installation
  // shares: every handle lent with it answers alike, for good. 0 for a database that may change.
  std::uint64_t constant_contents() const noexcept { return kept_for_; }

 private:
  friend engine::OpResult<LentDatabase> lend_crs_database();
  LentDatabase(std::unique_ptr<crs::DatabaseLookup> lookup, std::uint64_t kept_for) noexcept
      : lookup_(std::move(lookup)), kept_for_(kept_for) {}
  std::unique_ptr<crs::DatabaseLookup> lookup_;
  // The installation the handle was kept for; 0 for a handle opened for the call alone.
  std::uint64_t kept_for_ = 0;
};

// The installed database, lent; kind Other when none is available. Opens nothing where a kept handle is
// free: a comparison or a transformer's build asks it many times.
engine::OpResult<LentDatabase> lend_crs_database();

// Opens the database, resolves ("EPSG", code) and releases the database. Kind Other when the database is
// not available; kind FileNotFoundOrInvalid (or the database's own explanation) when it holds no CRS of
// that code.
engine::OpResult<crs::Crs> crs_from_epsg(std::uint32_t code);

// The current compound CRSs of the EPSG CRSs `horizontal` and `vertical` (codes and names, in code order);
// kind Other when the database is not available.
engine::OpResult<std::vector<crs::CrsCandidate>> compound_crss_of(std::uint32_t horizontal, std::uint32_t vertical);

// The database's extent box of an object; kind Other when the database is not available.
engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code);

// Whether the CRS's stamped identifier counts as its EPSG code (crs::stamp_holds), and the EPSG CRSs the CRS
// is found to be (crs::identify_crs), in the installed database; kind Other when it is not available.
engine::OpResult<bool> stamp_holds(const crs::Crs& crs);
engine::OpResult<std::vector<crs::IdentifyCandidate>> identify_crs(const crs::Crs& crs);

}  // namespace meridra::db
