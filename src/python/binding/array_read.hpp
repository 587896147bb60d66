// Reading Python array-likes into plain vectors of doubles, so that batch loops can run without the
// interpreter lock. A str is refused; anything else must pass the sequence check (lists, tuples, NumPy
// arrays, array.array, memoryview ...; not generators, sets or dicts), except the outer level of a point
// list, which may be any iterable, and is read item by item through the iterator protocol. On failure the
// conversion's exception is set and what was read is discarded: the binding's own TypeError for what is no
// sequence, the item's conversion error, or whatever the object's own code (__len__, __iter__, __getitem__,
// __float__) raised, unchanged. A length serves only to reserve room (never more than the object can vouch
// for): the items are what the object yields.
//
// A one-dimensional, C-contiguous buffer of native float64 from a NumPy array, array.array('d') or
// memoryview is copied through the buffer protocol instead: those types yield exactly the buffer's
// doubles item by item, so the results and errors are the same, only faster.
#pragma once

#include <cstddef>
#include <vector>

#include "python/binding/passed_on.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

// The doubles of such a buffer read where they lie, held for the object's lifetime: the exporter keeps
// the memory in place (a NumPy array cannot be resized) until the buffer is let go. Requires the
// interpreter lock to hold and to let go; data() may be read without it.
class DoubleBuffer {
 public:
  DoubleBuffer() = default;
  ~DoubleBuffer();
  DoubleBuffer(const DoubleBuffer&) = delete;
  DoubleBuffer& operator=(const DoubleBuffer&) = delete;

  // Holds obj's buffer when obj is a NumPy array, array.array or memoryview of one-dimensional,
  // C-contiguous native float64; false, with nothing held and no error set, for anything else. Raised
  // where asking obj's type or buffer raised other than the refusals of an object that has no such buffer.
  PyResult<bool> hold(PyObject* obj);
  const double* data() const noexcept;
  std::size_t size() const noexcept;

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// An array of numbers, each item through Python's float conversion.
bool read_number_array(PyObject* obj, std::vector<double>& out);

// An iterable of points (any iterable but a str: a generator is read to its end), each point a sequence
// of numbers, flattened: `values` holds the points one after another and `lengths` the number of values
// of each point.
bool read_point_list(PyObject* obj, std::vector<double>& values, std::vector<std::size_t>& lengths);

// A sequence of tuples (or tuple subclasses) of exactly two numbers.
bool read_pair_list(PyObject* obj, std::vector<double>& xs, std::vector<double>& ys);

}  // namespace meridra::python
