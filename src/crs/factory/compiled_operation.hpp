// CompiledOperation: an engine operation compiled from pipeline text, with copies of the two CRSs it was
// built for and the text itself (or, prepared, the text alone, compiled later). Immutable once compiled;
// const use (running it) is safe from many threads.
#pragma once

#include <string>
#include <string_view>

#include "crs/crs.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/pj.hpp"

namespace meridra::crs {

struct CompiledOperation {
  engine::Pj operation;
  Crs source;
  Crs target;
  std::string text;  // the pipeline text that was compiled, unchanged
};

// Compiles `text` and keeps the two CRSs with it. The engine's error is returned unchanged. A CRS whose
// keywords or parameter texts could add or alter steps when written into the text (white space, quotes,
// a "step" key) is refused with kind IllegalArgValue before anything is compiled.
engine::OpResult<CompiledOperation> instantiate_operation(Crs source, Crs target, std::string text);
// What instantiate_operation(crs, crs, text) answers, without making the record (whose two copies of the
// CRS cost a quarter of the check): whether a CRS's own text sets up, and the engine's error if not.
engine::OpStatus check_operation_text(const Crs& crs, std::string_view text);
// What check_operation_text answers before it compiles: kind IllegalArgValue where a keyword or parameter
// text of the CRS would not stay one token of an operation's text.
engine::OpStatus check_crs_texts(const Crs& crs);
// The same record with the same checks, but not compiled yet: its engine operation stays empty until
// compile_prepared. The operation search writes each candidate's text, and wraps it in larger pipelines,
// before it knows which candidates it keeps: each kept one is then compiled once.
engine::OpResult<CompiledOperation> prepare_operation(Crs source, Crs target, std::string text);
inline bool is_compiled(const CompiledOperation& op) noexcept { return op.operation.operation != nullptr; }
// Compiles a prepared record's text in place (nothing to do when it is compiled); the engine's error
// otherwise, the record left as it was.
engine::OpStatus compile_prepared(CompiledOperation& op);

// A prepared record is compiled for the call (its error returned).
engine::OpResult<engine::Coord4> apply_forward(const CompiledOperation& op, engine::Coord4 c);
engine::OpResult<engine::Coord4> apply_inverse(const CompiledOperation& op, engine::Coord4 c);

}  // namespace meridra::crs
