/*
 * Makes the two exception types on first request and pairs them with message texts. CRSError
 * derives from ProjError, so Python code that catches ProjError catches both. The helpers return a
 * PendingError by value, and its raise() is the step that sets the Python exception.
 */
#include "python/errors.hpp"

#include "common/invariant.hpp"

namespace meridra::python {

PyObject* proj_error_type() {
  static PyObject* type = nullptr;
  // The static keeps the reference that creation returns, so later calls give the same type
  // object.
  if (type == nullptr) {
    type = PyErr_NewExceptionWithDoc("meridra.ProjError",
                                     "Base exception for all Meridra transformation and CRS failures.",
                                     PyExc_Exception, nullptr);
    MERIDRA_INVARIANT(type != nullptr, "Failed to initialize new exception type.");
  }
  return type;
}

PyObject* crs_error_type() {
  static PyObject* type = nullptr;
  if (type == nullptr) {
    // Asking for the base here creates it first when CRSError is wanted before ProjError.
    PyObject* base = proj_error_type();
    type = PyErr_NewExceptionWithDoc("meridra.CRSError", "Raised when a CRS definition cannot be parsed or resolved.",
                                     base, nullptr);
    MERIDRA_INVARIANT(type != nullptr, "Failed to initialize new exception type.");
  }
  return type;
}

PendingError crs_error_from(const engine::OpError& error) { return PendingError(&crs_error_type, error.fmt()); }
PendingError crs_error_from(std::string text) { return PendingError(&crs_error_type, std::move(text)); }
PendingError proj_error_from(const engine::OpError& error) { return PendingError(&proj_error_type, error.fmt()); }
PendingError proj_error_from(std::string text) { return PendingError(&proj_error_type, std::move(text)); }

PyObject* raise_proj_error(std::string text) {
  proj_error_from(std::move(text)).raise();
  return nullptr;
}

}  // namespace meridra::python
