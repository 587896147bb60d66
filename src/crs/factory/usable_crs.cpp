#include "crs/factory/usable_crs.hpp"

#include <string>
#include <utility>

#include "compiler/step_setup.hpp"
#include "crs/bound_crs.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {
namespace {

using engine::OpError;

engine::OpStatus check_projected(const Crs& crs) {
  const Conversion& conversion = crs.as_projected()->conversion;
  if (!engine::is_operation_keyword(conversion.method)) {
    const std::string& name = conversion.name.empty() ? conversion.method : conversion.name;
    return common::Err{OpError::invalid_crs("unknown projection method \"" + name + "\"")};
  }
  const engine::OpStatus op = check_operation_text(crs, projected_forward_step_text(crs));
  if (!op.ok()) {
    // A fixed text alone ("one of the operation parameters has an illegal value") does not say which part of
    // the CRS it is about.
    std::string text = op.error().fmt();
    if (op.error().message().empty()) {
      text = "the projection \"" + conversion.method + "\" cannot be set up from its parameters: " + text;
    }
    return common::Err{OpError::invalid_crs(std::move(text))};
  }
  return common::Unit{};
}

}  // namespace

engine::OpStatus check_usable_crs(const Crs& crs) {
  const Crs& c = crs.unbound();
  if (c.kind() == CrsKind::Projected) return check_projected(c);
  if (const CompoundCrs* compound = c.as_compound()) {
    // Nesting is bounded by the readers, so the walk is too.
    for (const Crs& component : compound->components) MERIDRA_CHECK(check_usable_crs(component));
  }
  return common::Unit{};
}

engine::OpResult<Crs> usable_form(Crs crs) {
  // Nearly every CRS read holds no bound CRS, and is handed on as it is rather than copied by the fold.
  if (holds_bound_crs(crs)) {
    MERIDRA_TRY(crs, fold_bound_crs(crs));
  }
  MERIDRA_CHECK(check_usable_crs(crs));
  return crs;
}

}  // namespace meridra::crs
