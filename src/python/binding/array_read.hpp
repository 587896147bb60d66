// Reading Python array-likes into plain vectors of doubles, so that batch loops can run without the
// interpreter lock. A str is refused; anything else must pass the sequence check (lists, tuples, NumPy
// arrays, array.array, memoryview ...; not generators, sets or dicts) and is read item by item through
// the iterator protocol. On failure the conversion's exception is set and what was read is discarded.
//
// A one-dimensional, C-contiguous buffer of native float64 from a NumPy array, array.array('d') or
// memoryview is copied through the buffer protocol instead: those types yield exactly the buffer's
// doubles item by item, so the results and errors are the same, only faster.
#pragma once

#include <cstddef>
#include <vector>

#include "python/binding/py.hpp"

namespace meridra::python {

// An array of numbers, each item through Python's float conversion.
bool read_number_array(PyObject* obj, std::vector<double>& out);

// A sequence of sequences of numbers, flattened: `values` holds the points one after another and
// `lengths` the number of values of each point.
bool read_point_list(PyObject* obj, std::vector<double>& values, std::vector<std::size_t>& lengths);

// A sequence of tuples (or tuple subclasses) of exactly two numbers.
bool read_pair_list(PyObject* obj, std::vector<double>& xs, std::vector<double>& ys);

}  // namespace meridra::python
