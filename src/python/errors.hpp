// The module's two exception types and the mapping of library errors onto them. The caller chooses the
// type: CRSError for reading, resolving, identifying or writing a CRS; ProjError for transformers,
// transform arguments and points. The message is always the library error's display text.
#pragma once

#include <string>

#include "engine/core/op_error.hpp"
#include "python/binding/pending_error.hpp"

namespace meridra::python {

// Borrowed references to the exception types, created once per process on first need.
PyObject* proj_error_type();
PyObject* crs_error_type();

PendingError crs_error_from(const engine::OpError& error);
PendingError crs_error_from(std::string text);
PendingError proj_error_from(const engine::OpError& error);
PendingError proj_error_from(std::string text);

// Sets a ProjError with the text; always returns null, for `return raise_proj_error(...)`.
PyObject* raise_proj_error(std::string text);

}  // namespace meridra::python
