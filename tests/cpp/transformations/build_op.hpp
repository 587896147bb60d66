// Builds a conversion or transformation the way the step builder does: parameters from operation text,
// an ellipsoid by name, the engine's empty file provider.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/file_provider.hpp"
#include "compiler/tokenizer.hpp"
#include "transformations/registry.hpp"

namespace meridra::transformations::testing {

inline engine::Ellipsoid ellipsoid(std::string_view name = "GRS80") { return engine::Ellipsoid::named(name).value(); }

inline engine::OpResult<engine::TransformationSetup> build(std::string_view keyword, std::string_view params,
                                                           const engine::Ellipsoid& ell = ellipsoid()) {
  const engine::ParamList list = engine::tokenize_proj_string(params);
  const engine::FileMap files;
  const engine::TransformationContext ctx{ell, list, files};
  return transformation_by_name(keyword, ctx);
}

// The kind of a failed build, or -1 when it succeeded.
inline int error_kind(std::string_view keyword, std::string_view params) {
  auto r = build(keyword, params);
  return r.ok() ? -1 : r.error().code();
}

// The built operation, which must have succeeded.
inline engine::CoordOperationPtr op(std::string_view keyword, std::string_view params,
                                    const engine::Ellipsoid& ell = ellipsoid()) {
  auto r = build(keyword, params, ell);
  if (!r.ok()) throw std::runtime_error(std::string(keyword) + " " + std::string(params) + ": " + r.error().fmt());
  return std::move(r.value().operation);
}

template <class State>
const State& state_of(const engine::CoordOperationPtr& p) {
  const auto* s = dynamic_cast<const State*>(p.get());
  if (!s) throw std::runtime_error("unexpected operation state: " + p->fmt());
  return *s;
}

}  // namespace meridra::transformations::testing
