/*
 * Compiles the text under once_ and hands out the stored result.
 */
#include "transformer/lazy_operation.hpp"

#include "compiler/compile.hpp"

namespace meridra::transformer {

const engine::Pj* LazyOperation::get() const {
  std::call_once(once_, [this] {
    engine::OpResult<engine::Pj> compiled = engine::operation_from_proj_string(text_);
    // Returning normally still spends once_, so a failure is final.
    if (!compiled.ok()) return;
    operation_ = std::move(compiled).value();
    // Set last, so true implies operation_ is complete.
    compiled_.store(true, std::memory_order_release);
  });
  return compiled() ? &operation_ : nullptr;
}

}  // namespace meridra::transformer
