// The UTF-8 text of a Python str, handed to a reader that takes a view of bytes. An ASCII str is viewed
// where it is (Python keeps its bytes as they are). Another is encoded here, into a buffer the StrText
// holds (one the thread keeps for the next StrText, where no other of the thread holds it): Python's own
// encoder (PyUnicode_AsUTF8AndSize) goes a character at a time and keeps its result on the str for the
// str's life, which a text read once (a WKT with a degree sign in its area of use, a name with an accent)
// pays for in full and never uses again. A str of characters below U+0100 is encoded from its Latin-1
// bytes, any other from its code points. The bytes are those of Python's encoder, byte for byte. Requires
// the interpreter lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "python/binding/py.hpp"

namespace meridra::python {

// Writes the UTF-8 form of the code points at `out`, which has room for four bytes a code point, and
// gives its length; none where one is a surrogate (U+D800..U+DFFF: a lone one in a str has no UTF-8 form)
// or past U+10FFFF.
std::optional<std::size_t> write_utf8_of_code_points(std::span<const std::uint32_t> code_points, char* out);

// Writes the UTF-8 form of the Latin-1 bytes (each the code point of its value) at `out`, which has room
// for two bytes a byte given, and gives its length.
std::size_t write_utf8_of_latin1(std::span<const unsigned char> latin1, char* out);

class StrText {
 public:
  // `str` must be a str, and outlive the StrText. A str without a UTF-8 form (a lone surrogate) gives no
  // text and leaves no exception set; a failure of the interpreter (MemoryError) gives none and leaves its
  // exception set (failed()).
  explicit StrText(PyObject* str);
  ~StrText();
  StrText(const StrText&) = delete;
  StrText& operator=(const StrText&) = delete;

  // Valid while the StrText and its str are.
  std::optional<std::string_view> text() const { return text_; }
  // Whether the interpreter failed (an exception is set).
  bool failed() const { return failed_; }

 private:
  std::optional<std::string_view> text_;
  // Room of `bytes` for the encoded text: the thread's kept room where no other StrText holds it, else
  // encoded_.
  char* room_for(std::size_t bytes);

  std::unique_ptr<char[]> encoded_;
  bool holds_room_ = false;
  bool failed_ = false;
};

}  // namespace meridra::python
