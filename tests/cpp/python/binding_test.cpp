// The binding layer, driven from an embedded interpreter: argument-error texts, the "while processing"
// note and the boundary guard.
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/invariant.hpp"
#include "python/binding/args.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/panic.hpp"
#include "python/binding/py_ref.hpp"
#include "python/binding/str_text.hpp"

namespace meridra::python {
namespace {

class Binding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }

  // Text of the pending exception (clearing it), with its type name: "TypeError: ...".
  static std::string take_error() {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    PyRef t = PyRef::steal(type), v = PyRef::steal(value), b = PyRef::steal(tb);
    if (!t) return "<none>";
    PyRef name = PyRef::steal(PyObject_GetAttrString(t.get(), "__name__"));
    PyRef text = PyRef::steal(PyObject_Str(v.get()));
    return std::string(PyUnicode_AsUTF8AndSize(name.get(), nullptr)) + ": " +
           PyUnicode_AsUTF8AndSize(text.get(), nullptr);
  }

  static PyRef tuple(std::initializer_list<long> items) {
    PyRef t = PyRef::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    Py_ssize_t i = 0;
    for (long v : items) PyTuple_SetItem(t.get(), i++, PyLong_FromLong(v));
    return t;
  }
};

TEST_F(Binding, StructuralArgumentErrors) {
  const Signature sig("CRS.from_user_input()", {{"value", true}, {"other", true}, {"third", true}, {"opt"}});
  PyObject* out[4];
  struct Case { std::initializer_list<long> args; const char* kw; const char* message; };
  const Case cases[] = {
      {{},
       nullptr,
       "TypeError: CRS.from_user_input() missing 3 required positional arguments: 'value', 'other', and 'third'"},
      {{1}, nullptr, "TypeError: CRS.from_user_input() missing 2 required positional arguments: 'other' and 'third'"},
      {{1, 2}, nullptr, "TypeError: CRS.from_user_input() missing 1 required positional argument: 'third'"},
      {{1, 2, 3, 4, 5},
       nullptr,
       "TypeError: CRS.from_user_input() takes from 3 to 4 positional arguments but 5 were given"},
      {{1, 2, 3}, "bogus", "TypeError: CRS.from_user_input() got an unexpected keyword argument 'bogus'"},
      {{1, 2, 3}, "value", "TypeError: CRS.from_user_input() got multiple values for argument 'value'"},
  };
  for (const Case& c : cases) {
    PyRef args = tuple(c.args);
    PyRef kwargs;
    if (c.kw != nullptr) {
      kwargs = PyRef::steal(PyDict_New());
      PyDict_SetItemString(kwargs.get(), c.kw, Py_None);
    }
    EXPECT_FALSE(sig.extract(args.get(), kwargs.get(), out));
    EXPECT_EQ(take_error(), c.message);
  }
  PyRef ok = tuple({1, 2, 3});
  ASSERT_TRUE(sig.extract(ok.get(), nullptr, out));
  EXPECT_EQ(out[3], nullptr);
}

TEST_F(Binding, FixedArityAndKeywordOnlyMessages) {
  const Signature one("CRS.from_epsg()", {{"code", true}});
  PyObject* out[2];
  PyRef two = tuple({1, 2});
  EXPECT_FALSE(one.extract(two.get(), nullptr, out));
  EXPECT_EQ(take_error(), "TypeError: CRS.from_epsg() takes 1 positional arguments but 2 were given");
  const Signature kwonly("Transformer.transform()", {{"xx", true}, {"flag", true, true}});
  PyRef a = tuple({1});
  EXPECT_FALSE(kwonly.extract(a.get(), nullptr, out));
  EXPECT_EQ(take_error(), "TypeError: Transformer.transform() missing 1 required keyword argument: 'flag'");
}

TEST_F(Binding, ConversionErrorKeepsTypeAndGetsNote) {
  PyRef text = PyRef::steal(PyUnicode_FromString("abc"));
  double d = 0;
  EXPECT_FALSE(arg_to_double(text.get(), "x", d));
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  EXPECT_EQ(type, PyExc_TypeError);
  PyRef notes = PyRef::steal(PyObject_GetAttrString(value, "__notes__"));
  ASSERT_TRUE(notes);
  PyRef first = PyRef::borrow(PyList_GetItem(notes.get(), 0));
  EXPECT_STREQ(PyUnicode_AsUTF8AndSize(first.get(), nullptr), "while processing 'x'");
  Py_XDECREF(type); Py_XDECREF(value); Py_XDECREF(tb);

  PyRef big = PyRef::steal(PyLong_FromLongLong(1LL << 40));
  int i = 0;
  EXPECT_FALSE(arg_to_int32(big.get(), "code", i));
  EXPECT_EQ(take_error().rfind("OverflowError: ", 0), 0u);
}

TEST_F(Binding, GuardTurnsInvariantFailureIntoBaseExceptionNotException) {
  PyObject* r = guarded<PyObject*>(nullptr, []() -> PyObject* {
    MERIDRA_INVARIANT(false, "pipeline step list must not be empty");
    return Py_None;
  });
  EXPECT_EQ(r, nullptr);
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type, panic_exception_type());
  EXPECT_TRUE(PyObject_IsSubclass(type, PyExc_BaseException));
  EXPECT_FALSE(PyObject_IsSubclass(type, PyExc_Exception));
  PyErr_Restore(type, value, tb);
  EXPECT_EQ(take_error(), "PanicException: pipeline step list must not be empty");

  int code = guarded<int>(-1, []() -> int { throw std::runtime_error(""); });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(take_error(), "PanicException: meridra: internal error");
}

// A thread ended by pthread_exit (as the finalizing interpreter ends a daemon thread that asks for the lock
// back) unwinds through the guard to the thread's start, running the destructors on the way; a guard that
// stopped the forced unwind, or were noexcept, ended the process in std::terminate.
TEST_F(Binding, GuardLetsAThreadsForcedUnwindThrough) {
  struct Unwound {
    bool* ran;
    ~Unwound() { *ran = true; }
  };
  struct Outcome {
    bool destructor_ran = false;
    bool returned = false;
  } outcome;
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, nullptr,
                [](void* arg) -> void* {
                  auto* o = static_cast<Outcome*>(arg);
                  guarded<int>(-1, [o]() -> int {
                    Unwound unwound{&o->destructor_ran};
                    pthread_exit(nullptr);
                  });
                  o->returned = true;
                  return nullptr;
                },
                &outcome),
            0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_TRUE(outcome.destructor_ran);
  EXPECT_FALSE(outcome.returned);
  EXPECT_FALSE(PyErr_Occurred());
}

// A str's UTF-8 as the reader takes it: the bytes written here, which Python decodes into the str (one kind
// of str per width of its widest character), around the boundaries of one, two, three and four bytes and
// at every place of the sixteen the encoder takes at once.
TEST_F(Binding, StrTextGivesTheUtf8OfTheStr) {
  const std::string cases[] = {
      "",
      "PROJCRS",
      "\xc2\xb0",                          // U+00B0, a degree sign: a str of one byte a character
      "Between 12\xc2\xb0" "E and 18\xc2\xb0" "E",
      "\x7f\xc2\x80\xc3\xbf",              // U+007F, U+0080, U+00FF
      "\xdf\xbf\xe0\xa0\x80",              // U+07FF, U+0800
      "Tokyo \xe6\x9d\xb1\xe4\xba\xac",    // two characters of three bytes
      "\xef\xbf\xbf\xf0\x90\x80\x80",      // U+FFFF, U+10000
      "a\xf4\x8f\xbf\xbf" "bcdefgh",      // U+10FFFF
      "\xf0\x9f\x98\x80 and ASCII after",  // four bytes
  };
  for (const std::string& base : cases) {
    // Each case at each place of the sixteen the encoder takes at once, after ASCII.
    for (std::size_t pad = 0; pad < 18; ++pad) {
      const std::string bytes = std::string(pad, 'x') + base + std::string(pad, 'y');
      PyRef str = PyRef::steal(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "strict"));
      ASSERT_TRUE(str) << bytes;
      const StrText text(str.get());
      EXPECT_FALSE(text.failed());
      ASSERT_TRUE(text.text().has_value()) << bytes;
      EXPECT_EQ(*text.text(), bytes);
    }
  }
  // A long text with one character past ASCII, at each place near its end.
  for (std::size_t at = 990; at < 1000; ++at) {
    std::string bytes(1000, 'w');
    bytes.replace(at, 1, "\xc3\xbc");
    PyRef str = PyRef::steal(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "strict"));
    const StrText text(str.get());
    ASSERT_TRUE(text.text().has_value());
    EXPECT_EQ(*text.text(), bytes);
  }
  // Texts held at once, of each kind of str encoded here, each in its own bytes; and one after they are gone.
  {
    const std::string first = "Between 12\xc2\xb0" "E and 18\xc2\xb0" "E, " + std::string(40, 'a');
    const std::string second = "Tokyo \xe6\x9d\xb1\xe4\xba\xac " + std::string(40, 'b');
    const std::string third = "Z\xc3\xbcrich " + std::string(40, 'c');
    PyRef one = PyRef::steal(PyUnicode_DecodeUTF8(first.data(), static_cast<Py_ssize_t>(first.size()), "strict"));
    PyRef two = PyRef::steal(PyUnicode_DecodeUTF8(second.data(), static_cast<Py_ssize_t>(second.size()), "strict"));
    PyRef three = PyRef::steal(PyUnicode_DecodeUTF8(third.data(), static_cast<Py_ssize_t>(third.size()), "strict"));
    {
      const StrText a(one.get());
      const StrText b(two.get());
      const StrText c(three.get());
      ASSERT_TRUE(a.text() && b.text() && c.text());
      EXPECT_EQ(*a.text(), first);
      EXPECT_EQ(*b.text(), second);
      EXPECT_EQ(*c.text(), third);
    }
    const StrText again(three.get());
    ASSERT_TRUE(again.text());
    EXPECT_EQ(*again.text(), third);
  }
  // A lone surrogate, in a str of two bytes a character and of four: no UTF-8 form, and no error set.
  for (const char* with : {"ab\xed\xa0\x80", "\xf0\x9f\x98\x80\xed\xbf\xbf"}) {
    PyRef str = PyRef::steal(PyUnicode_DecodeUTF8(with, static_cast<Py_ssize_t>(std::strlen(with)), "surrogatepass"));
    ASSERT_TRUE(str);
    const StrText text(str.get());
    EXPECT_FALSE(text.failed());
    EXPECT_FALSE(text.text().has_value());
    EXPECT_FALSE(PyErr_Occurred());
  }
}

// The writer of Latin-1 bytes against the writer of code points, which it stands beside for strs of one
// byte a character: every byte value, at every place of the sixteen taken at once, between ASCII runs.
TEST(StrUtf8, Latin1BytesWriteAsTheirCodePoints) {
  for (std::size_t pad = 0; pad < 34; ++pad) {
    std::vector<unsigned char> latin1(pad, 'a');
    for (int b = 0; b < 256; ++b) {
      latin1.push_back(static_cast<unsigned char>(b));
      latin1.insert(latin1.end(), pad % 17, static_cast<unsigned char>('0' + b % 10));
    }
    const std::vector<std::uint32_t> points(latin1.begin(), latin1.end());
    std::string fast(2 * latin1.size(), '\0');
    std::string plain(4 * points.size(), '\0');
    fast.resize(write_utf8_of_latin1(latin1, fast.data()));
    const std::optional<std::size_t> plain_size = write_utf8_of_code_points(points, plain.data());
    ASSERT_TRUE(plain_size.has_value());
    plain.resize(*plain_size);
    ASSERT_EQ(fast, plain) << pad;
  }
  char none = 'x';
  EXPECT_EQ(write_utf8_of_latin1({}, &none), 0u);
  EXPECT_EQ(none, 'x');
}

}  // namespace
}  // namespace meridra::python
