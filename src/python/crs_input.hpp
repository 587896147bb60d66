// Turning "a CRS" as Python users give it (a CRS object, an EPSG integer, or a text that is an
// "EPSG:NNNN" code, WKT or a PROJ string) into a Crs value, and the short display text of a CRS that
// str(), repr() and the Transformer's repr show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "crs/crs.hpp"
#include "crs/crs_as_read.hpp"
#include "engine/core/op_error.hpp"
#include "python/binding/pending_error.hpp"
#include "python/binding/py.hpp"
#include "python/stamp_check.hpp"

namespace meridra::python {

using CrsResult = common::Result<crs::Crs, PendingError>;

// Requires the interpreter lock. Every failure is a CRSError, but for what the object's own code raised
// while it was read (its __index__; an interrupt), which passes on unchanged (passed_on).
CrsResult crs_from_user_input(PyObject* obj);

// A CRS text ("EPSG:" code, WKT or PROJ string, as crs::read_crs_text chooses), the code from the CRS
// database.
CrsResult parse_crs_string(std::string_view text);
// The same, the CRS moved once, into the shared CRS it is held in.
common::Result<std::shared_ptr<const crs::Crs>, PendingError> parse_shared_crs_string(std::string_view text);

// A CRS read from a text in the form it is used in (crs::usable_form: a bound CRS becomes its source with
// the shift to WGS 84 on its datum), refused as a CRSError when the reader failed or when no transformation
// could use it (an unknown projection method, a projection that does not build, a bound CRS whose shift
// is not to WGS 84).
CrsResult usable_crs(common::Result<crs::Crs, engine::OpError> read);
// The same for a CRS as its reader made it (crs/crs_as_read.hpp).
CrsResult usable_crs(common::Result<crs::CrsAsRead, engine::OpError> read);

// The EPSG lookup of one code, as a CRSError on failure.
CrsResult crs_from_epsg_code(std::uint32_t code);

// The CRS's own identifier when it is an EPSG one with a decimal code.
std::optional<std::uint32_t> stamped_epsg_code(const crs::Crs& crs);

// The stamped EPSG code where it counts as the CRS's code, the one rule that to_epsg, str, repr and
// area_of_use all follow: the dataset holds a CRS of that code and this CRS computes as that one does
// (crs::stamp_holds). A code the dataset lacks (from_epsg would refuse it), or one of another kind, figure
// or projection (an engineering CRS stamped 4326) does not count. Where no database can be opened a stamp is
// trusted. Asks a database handle the process keeps unless `kept` knows the answer, and keeps it there.
std::optional<std::uint32_t> counted_epsg_code(const crs::Crs& crs, StampCheck* kept);

// The EPSG code identification finds for a CRS that no counted stamp gives (to_epsg): the best "EPSG"
// candidate of confidence `min_confidence` or more (the last of equal tops), found for the CRS read back
// from its WKT2 (else its PROJ string) in a database handle the process keeps. None without one, and where
// no database is available.
std::optional<std::uint32_t> identified_epsg_code(const crs::Crs& crs, int min_confidence);

// The CRS's own name unless it is empty or exactly "unknown".
std::optional<std::string_view> known_name(const crs::Crs& crs);

// "EPSG:{code}" with the counted code, else the known name, else the PROJ string, else "unknown".
std::string crs_display_text(const crs::Crs& crs, StampCheck* kept);

}  // namespace meridra::python
