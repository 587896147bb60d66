// PyClass<Payload>: a Python heap type whose instances each hold one C++ payload value. Types are built
// lazily once per process (under the interpreter lock) and cached. Every class: base object, module
// "meridra" (type name "meridra.<name>"), not subclassable, no instance dictionary, no weak references.
//
// A class is described by a ClassDef: name, docstring (optionally starting with a text signature
// "Name(params)\n--\n\n"), method and getter tables and extra slots (repr, richcompare, new ...). A class
// with no Py_tp_new slot gets a constructor that raises TypeError "cannot create '{}' instances".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "common/invariant.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/pending_error.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

struct ClassDef {
  // The dotted name "meridra.<Class>": the part before the last dot becomes `__module__` (pydoc and
  // `python -W error` need one). Static storage: Python keeps the pointer as the type's name.
  const char* name;
  const char* doc;
  PyMethodDef* methods = nullptr;   // null-terminated table or null
  PyGetSetDef* getsets = nullptr;   // null-terminated table or null
  std::vector<PyType_Slot> slots;   // further slots (Py_tp_repr, Py_tp_new ...), without the terminator
};

// Builds the heap type for a ClassDef with the given instance size and deallocator. Returns a new
// reference, or null with an exception set.
PyObject* build_class(const ClassDef& def, std::size_t basicsize, destructor dealloc);

// The shared borrow counter every instance carries: positive counts shared borrows, -1 marks an
// exclusive one. Updated atomically, so a batch running without the interpreter lock holds a valid share.
class BorrowFlag {
 public:
  bool try_shared() noexcept {
    std::int64_t cur = n_.load(std::memory_order_relaxed);
    do {
      if (cur < 0) return false;
    } while (!n_.compare_exchange_weak(cur, cur + 1, std::memory_order_acquire));
    return true;
  }
  void release_shared() noexcept { n_.fetch_sub(1, std::memory_order_release); }
  bool try_exclusive() noexcept {
    std::int64_t expected = 0;
    return n_.compare_exchange_strong(expected, -1, std::memory_order_acquire);
  }
  void release_exclusive() noexcept { n_.store(0, std::memory_order_release); }

 private:
  std::atomic<std::int64_t> n_{0};
};

template <class Payload>
struct Instance {
  PyObject ob_base;
  BorrowFlag borrow;
  Payload payload;
};

template <class Payload>
class PyClass {
 public:
  // The cached type object (borrowed), built on first use; null with an exception set on failure.
  // `def` is called once to describe the class.
  static PyObject* type(ClassDef (*def)()) {
    static PyObject* cached = nullptr;
    if (cached == nullptr) cached = build_class(def(), sizeof(Instance<Payload>), &dealloc);
    return cached;
  }

  // Allocates a new instance of `tp` holding the payload; null with an exception set on failure.
  static PyObject* create(PyObject* tp, Payload&& payload) {
    auto* tpo = reinterpret_cast<PyTypeObject*>(tp);
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(tpo, Py_tp_alloc));
    PyObject* self = alloc != nullptr ? alloc(tpo, 0) : PyType_GenericAlloc(tpo, 0);
    if (self == nullptr) return nullptr;
    auto* inst = reinterpret_cast<Instance<Payload>*>(self);
    new (&inst->borrow) BorrowFlag();
    new (&inst->payload) Payload(std::move(payload));
    return self;
  }

  // requires: self is an instance of this class.
  static Payload& payload(PyObject* self) { return reinterpret_cast<Instance<Payload>*>(self)->payload; }
  static BorrowFlag& borrow(PyObject* self) { return reinterpret_cast<Instance<Payload>*>(self)->borrow; }

  // True when obj is an instance of this class's type.
  static bool check(PyObject* tp, PyObject* obj) {
    return tp != nullptr && PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(tp));
  }

 private:
  static void dealloc(PyObject* self) {
    PyTypeObject* tp = Py_TYPE(self);
    auto* inst = reinterpret_cast<Instance<Payload>*>(self);
    inst->payload.~Payload();
    inst->borrow.~BorrowFlag();
    auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(tp, Py_tp_free));
    free_fn(self);
    Py_DECREF(reinterpret_cast<PyObject*>(tp));  // instances of heap types own a reference to the type
  }
};

// RAII shared borrow of an instance for the length of a call. `ok()` is false (RuntimeError set) when
// the instance is exclusively borrowed.
class SharedBorrow {
 public:
  explicit SharedBorrow(BorrowFlag& f) : f_(f), ok_(f.try_shared()) {
    if (!ok_) raise_text(PyExc_RuntimeError, "Already mutably borrowed");
  }
  ~SharedBorrow() { if (ok_) f_.release_shared(); }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  bool ok() const noexcept { return ok_; }

 private:
  BorrowFlag& f_;
  bool ok_;
};

class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(BorrowFlag& f) : f_(f), ok_(f.try_exclusive()) {
    if (!ok_) raise_text(PyExc_RuntimeError, "Already borrowed");
  }
  ~ExclusiveBorrow() { if (ok_) f_.release_exclusive(); }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  bool ok() const noexcept { return ok_; }

 private:
  BorrowFlag& f_;
  bool ok_;
};

// The common shape of a read-only member: body(payload) under a shared borrow, inside the boundary guard.
template <class Payload, class F>
PyObject* with_shared_payload(PyObject* self, F&& body) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(PyClass<Payload>::borrow(self));
    if (!b.ok()) return nullptr;
    return body(static_cast<const Payload&>(PyClass<Payload>::payload(self)));
  });
}

}  // namespace meridra::python
