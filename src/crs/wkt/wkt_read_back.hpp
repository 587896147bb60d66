// A WKT text checked against the CRS it was written from, before a writer hands it out: every projection
// of the CRS (a projected CRS's, also inside a compound or bound CRS, and the base of a derived one) must
// read back from the text as the same computation. A projection that the text's method and parameters
// cannot state (a flag no parameter holds, "+no_rot", "+czech", "+approx") would come back as another
// projection, points moved by kilometres without a word; the writer refuses it instead, naming what
// the text leaves out, as it refuses an operation that is no projection ("+proj=affine") taken as a CRS's.
// A CRS whose projection sets nothing up computes nothing to lose. Pure.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// The WKT versions whose text of one CRS value has been checked to read back (check_projections_read_back),
// kept with a CRS value that does not change after it is made (a Python CRS object): the text a writer
// gives for a CRS and version never changes either, so the check runs once, and every later text is handed
// out without it. Any thread: a proof only grows, and two threads that check at once both find it holds.
// Copies carry the proof with the value they copy.
class WktReadBackProof {
 public:
  WktReadBackProof() = default;
  WktReadBackProof(const WktReadBackProof& other) noexcept : versions_(other.versions_.load()) {}
  WktReadBackProof& operator=(const WktReadBackProof& other) noexcept {
    versions_.store(other.versions_.load());
    return *this;
  }

  // Versions above 7 are never kept: they are checked every time.
  bool holds(std::uint8_t version) const noexcept {
    return version < 8 && (versions_.load(std::memory_order_acquire) & (1u << version)) != 0;
  }
  void add(std::uint8_t version) noexcept {
    if (version < 8) versions_.fetch_or(static_cast<std::uint8_t>(1u << version), std::memory_order_release);
  }

 private:
  std::atomic<std::uint8_t> versions_{0};
};

// Kind Other naming the CRS, its projection and the parameters the text does not state, when `text` (WKT
// written from `crs`) reads back with another projection, or with the reader's error when it does not read
// back at all, and naming the operation when a conversion of the CRS is no projection; success otherwise,
// and without reading the text for a CRS that has no projection.
engine::OpStatus check_projections_read_back(const Crs& crs, std::string_view text);

// check_projections_read_back, run once in the process for a text and the projections it was written from:
// what passed is kept with exactly what the check reads (the text, and each projection's conversion and
// figure) and not read again when the same text comes with equal projections, from whichever CRS value (a
// second object of one definition, a CRS read back from its own text). Two definitions that write one text
// are each checked: the text alone proves nothing. A refusal is not kept. Any thread.
engine::OpStatus check_projections_read_back_once(const Crs& crs, std::string_view text);

}  // namespace meridra::crs
