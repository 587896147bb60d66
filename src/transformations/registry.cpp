/*
 * Maps an operation keyword to the constructor that builds it, using two constant tables. A lookup
 * by transformation_by_name tries the conversions first and then the transformations, and calls
 * the constructor found with the caller's context. The keyword test searches the same tables but
 * calls nothing, so a keyword it accepts can still fail to build.
 */
#include "transformations/registry.hpp"

#include "transformations/conversions/axis_swap.hpp"
#include "transformations/conversions/geocentric.hpp"
#include "transformations/conversions/push_pop.hpp"
#include "transformations/conversions/set_noop.hpp"
#include "transformations/conversions/topocentric.hpp"
#include "transformations/conversions/unit_convert.hpp"
#include "transformations/transformations/affine.hpp"
#include "transformations/transformations/defmodel_reader.hpp"
#include "transformations/transformations/deformation.hpp"
#include "transformations/transformations/gridshift.hpp"
#include "transformations/transformations/hgridshift.hpp"
#include "transformations/transformations/helmert.hpp"
#include "transformations/transformations/horner.hpp"
#include "transformations/transformations/molodensky.hpp"
#include "transformations/transformations/tide_system.hpp"
#include "transformations/transformations/tinshift.hpp"
#include "transformations/transformations/vert_offset.hpp"
#include "transformations/transformations/vgridshift.hpp"
#include "transformations/transformations/xyzgridshift.hpp"

namespace meridra::transformations {
namespace {

using Constructor = SetupResult (*)(const engine::TransformationContext&);

// A null make is not allowed, because find uses the null pointer to say that no entry matched.
struct Entry {
  std::string_view keyword;
  Constructor make;
};

// Grouped by keyword length, in the order each length is tried.
constexpr Entry kConversions[] = {
    {"set", make_set},           {"pop", make_pop},
    {"noop", make_noop},         {"cart", make_cart},
    {"geoc", make_geoc},         {"push", make_push},
    {"geocent", make_geocent},   {"axisswap", make_axis_swap},
    {"unitconvert", make_unit_convert}, {"topocentric", make_topocentric},
};

// Adding an operation takes one line here or in kConversions; the three lookups below pick it up
// from there. A keyword placed in both tables would be answered by the conversion.
constexpr Entry kTransformations[] = {
    {"horner", make_horner},           {"affine", make_affine},
    {"helmert", make_helmert},         {"tinshift", make_tinshift},
    {"defmodel", create_defmodel},     {"gridshift", make_gridshift},
    {"molodensky", make_molodensky},   {"geogoffset", make_geogoffset},
    {"vertoffset", make_vert_offset},  {"tidesystem", make_tide_system},
    {"hgridshift", make_hgridshift},   {"vgridshift", make_vgridshift},
    {"molobadekas", make_molobadekas},
    {"deformation", make_deformation}, {"xyzgridshift", make_xyzgridshift},
};

// A linear scan that returns the first match, taking the table by reference so that its size N is
// deduced.
template <std::size_t N>
Constructor find(const Entry (&table)[N], std::string_view keyword) {
  for (const Entry& e : table) {
    if (e.keyword.size() == keyword.size() && e.keyword == keyword) return e.make;
  }
  return nullptr;
}

}  // namespace

// The two layers of the result differ: an empty optional means the keyword is unknown here, while
// a filled one may hold either a setup or the constructor's error.
std::optional<engine::OpResult<engine::TransformationSetup>> conversion_by_name(
    std::string_view keyword, const engine::TransformationContext& ctx) {
  const Constructor make = find(kConversions, keyword);
  if (!make) return std::nullopt;
  return make(ctx);
}

engine::OpResult<engine::TransformationSetup> transformation_by_name(std::string_view keyword,
                                                                     const engine::TransformationContext& ctx) {
  // A filled optional ends the search even when it holds an error, so a "cart" step that fails to
  // build reports its own error and not InvalidOp. For "helmert" the optional is empty and the
  // second table is searched.
  if (auto conversion = conversion_by_name(keyword, ctx)) return std::move(*conversion);
  const Constructor make = find(kTransformations, keyword);
  if (!make) return op_error(engine::OpErrorKind::InvalidOp);
  return make(ctx);
}

bool is_transformation_keyword(std::string_view keyword) {
  return find(kConversions, keyword) != nullptr || find(kTransformations, keyword) != nullptr;
}

}  // namespace meridra::transformations
