// The conversion methods that have a PROJ projection: each method's name as the EPSG dataset writes it,
// its EPSG code and the PROJ keyword with the flags some methods need ("axis=wsu", "R_A"). A name table
// like the others of crs/: the projection builder (epsg_projection) and the method codes the writers give
// (name_tables) both read it. Names compare after folding ASCII A-Z to a-z, otherwise exactly. A constant
// table and pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace meridra::crs {

struct ProjProjection {
  std::string_view name;   // the PROJ keyword, e.g. "tmerc"
  std::string_view flags;  // blank-separated extra keys without "+", often empty
  bool operator==(const ProjProjection&) const = default;
};

// The method as the EPSG dataset names it (with its case) and its EPSG code (0 for methods that only
// PROJ knows), for a method with a PROJ projection.
struct EpsgMethod {
  std::string_view name;
  std::uint32_t code;
  ProjProjection projection;
};

// Every method, in table order (the methods of one keyword in the order a search among them prefers).
std::span<const EpsgMethod> epsg_methods();
const EpsgMethod* epsg_method_by_name(std::string_view method_name);
// The method of an EPSG code; none for 0 and for a code without a PROJ projection.
const EpsgMethod* epsg_method_by_code(std::uint32_t code);

}  // namespace meridra::crs
