#include "python/epsg_code_pair.hpp"

#include <vector>

#include "common/quoted.hpp"
#include "db/crs_database.hpp"

namespace meridra::python {
namespace {

using common::quoted;

std::string code_text(std::uint32_t code) { return "EPSG:" + std::to_string(code); }

// "EPSG:5701 (ODN height)".
std::string named(std::uint32_t code, const crs::Crs& crs) { return code_text(code) + " (" + crs.name() + ")"; }

// Why the two CRSs make no compound CRS, when they cannot: a code that gives no CRS, or a CRS of the wrong
// kind in its place.
std::optional<std::string> no_pair(std::array<std::uint32_t, 2> codes,
                                   const std::array<engine::OpResult<crs::Crs>, 2>& parts) {
  for (const engine::OpResult<crs::Crs>& part : parts) {
    if (!part.ok()) return part.error().fmt();
  }
  const crs::CrsKind horizontal = parts[0]->kind();
  if (horizontal == crs::CrsKind::Vertical || horizontal == crs::CrsKind::Compound) {
    return "a compound CRS joins a horizontal CRS and a vertical one, and " + named(codes[0], *parts[0]) +
           " is no horizontal CRS";
  }
  // A geographic 3D or geocentric CRS beside a vertical CRS would give a point two heights.
  if (horizontal == crs::CrsKind::Geocentric || parts[0]->axis_count() >= 3) {
    return "a compound CRS joins a horizontal CRS and a vertical one, and " + named(codes[0], *parts[0]) +
           " has a height of its own";
  }
  if (parts[1]->kind() != crs::CrsKind::Vertical) {
    return "a compound CRS joins a horizontal CRS and a vertical one, and " + named(codes[1], *parts[1]) +
           " is no vertical CRS";
  }
  return std::nullopt;
}

}  // namespace

std::string epsg_code_pair_message(std::string_view text, std::array<std::uint32_t, 2> codes) {
  const std::string head = quoted(text) + " is read as an EPSG code, and a code names one CRS: ";
  engine::OpResult<std::vector<crs::CrsCandidate>> found = db::compound_crss_of(codes[0], codes[1]);
  if (found.ok() && !found->empty()) {
    const crs::CrsCandidate& compound = found->front();
    return head + "the compound CRS of " + code_text(codes[0]) + " and " + code_text(codes[1]) + " is EPSG:" +
           compound.code + " (" + compound.name + "): write " + quoted("EPSG:" + compound.code);
  }
  const std::array<engine::OpResult<crs::Crs>, 2> parts = {db::crs_from_epsg(codes[0]), db::crs_from_epsg(codes[1])};
  if (std::optional<std::string> why = no_pair(codes, parts)) return head + *why;
  return head + "the EPSG dataset has no compound CRS of " + named(codes[0], *parts[0]) + " and " +
         named(codes[1], *parts[1]) +
         "; write one COMPOUNDCRS (WKT2) or COMPD_CS (WKT1) text that holds the WKT of each, as to_wkt() writes it";
}

}  // namespace meridra::python
