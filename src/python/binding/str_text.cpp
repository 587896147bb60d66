#include "python/binding/str_text.hpp"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace meridra::python {

namespace {

// The code points of a str read so far in this thread, their room kept for the next (up to kKeptRoom).
constexpr std::size_t kKeptRoom = std::size_t{1} << 16;

std::vector<Py_UCS4>& code_point_room() {
  thread_local std::vector<Py_UCS4> room;
  return room;
}

// The room for the UTF-8 of a str read in this thread, kept for the next (up to kKeptEncoded bytes) while
// no other StrText of the thread holds it.
constexpr std::size_t kKeptEncoded = std::size_t{1} << 18;

struct EncodedRoom {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  bool held = false;
};

EncodedRoom& encoded_room() {
  thread_local EncodedRoom room;
  return room;
}

bool str_is_ascii(PyObject* str, bool& ascii) {
  // str.isascii() reads a flag Python keeps on the str: no character is looked at.
  static PyObject* const name = PyUnicode_InternFromString("isascii");
  if (name == nullptr) return false;
  PyObject* answer = PyObject_CallMethodObjArgs(str, name, nullptr);
  if (answer == nullptr) return false;
  ascii = answer == Py_True;
  Py_DECREF(answer);
  return true;
}

// Writes the sixteen code points at `cp` as bytes at `o` where each is ASCII; whether they were (nothing is
// written otherwise).
bool sixteen_ascii(const std::uint32_t* cp, char* o) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp + 4));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp + 8));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp + 12));
  const __m128i past_ascii = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)),
                                           _mm_set1_epi32(static_cast<int>(0xFFFFFF80u)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(past_ascii, _mm_setzero_si128())) != 0xFFFF) return false;
  // Each below 0x80: packed to 16 bits and to 8 unchanged.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
  return true;
#else
  std::uint32_t any = 0;
  for (int k = 0; k < 16; ++k) any |= cp[k];
  if (any >= 0x80) return false;
  for (int k = 0; k < 16; ++k) o[k] = static_cast<char>(cp[k]);
  return true;
#endif
}

// Copies the sixty-four Latin-1 bytes at `in` to `o` where each is ASCII; whether they were (nothing is
// written otherwise).
bool sixty_four_ascii(const unsigned char* in, char* o) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), d);
  return true;
#else
  for (int k = 0; k < 64; ++k) {
    if (in[k] >= 0x80) return false;
  }
  std::memcpy(o, in, 64);
  return true;
#endif
}

// Copies the sixteen Latin-1 bytes at `in` to `o` (room for sixteen there), and gives how many of them
// lead as ASCII: those are written, the rest are to be written over.
unsigned ascii_lead_of_sixteen(const unsigned char* in, char* o) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), a);
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(a));
  return high == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(high));
#else
  std::memcpy(o, in, 16);
  unsigned k = 0;
  while (k < 16 && in[k] < 0x80) ++k;
  return k;
#endif
}

// The str's characters as Latin-1 bytes, where each is below U+0100 (CPython hands out a str kept one byte
// a character with one copy); none where one is wider, with no exception left set, or where the interpreter
// failed (`failed` then, its exception set).
PyObject* latin1_bytes(PyObject* str, bool& failed) {
  PyObject* bytes = PyUnicode_AsLatin1String(str);
  if (bytes != nullptr) return bytes;
  if (PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
    PyErr_Clear();
  } else {
    failed = true;
  }
  return nullptr;
}

// Writes a code point below U+0800 as its one or two bytes; gives the place past them.
char* put_below_u800(std::uint32_t c, char* o) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

}  // namespace

std::size_t write_utf8_of_latin1(std::span<const unsigned char> latin1, char* out) {
  const unsigned char* in = latin1.data();
  const std::size_t n = latin1.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII (most of a CRS text is) sixty-four bytes at once, then sixteen, kept as far as they are
    // ASCII: the room written past them is within the two bytes a byte given that `out` has, as `o` lags
    // `out + 2 * i`.
    if (i + 64 <= n && sixty_four_ascii(in + i, o)) {
      o += 64;
      i += 64;
      continue;
    }
    if (i + 16 <= n) {
      const unsigned lead = ascii_lead_of_sixteen(in + i, o);
      o += lead;
      i += lead;
      if (lead == 16) continue;
    }
    o = put_below_u800(in[i++], o);
  }
  return static_cast<std::size_t>(o - out);
}

std::optional<std::size_t> write_utf8_of_code_points(std::span<const std::uint32_t> code_points, char* out) {
  const std::uint32_t* cp = code_points.data();
  const std::size_t n = code_points.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    // Sixteen ASCII code points at once: most of a CRS text is ASCII.
    if (i + 16 <= n && sixteen_ascii(cp + i, o)) {
      o += 16;
      i += 16;
      continue;
    }
    const std::uint32_t c = cp[i++];
    if (c < 0x800) {
      o = put_below_u800(c, o);
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::size_t>(o - out);
}

StrText::StrText(PyObject* str) {
  bool ascii = false;
  if (!str_is_ascii(str, ascii)) {
    failed_ = true;
    return;
  }
  if (ascii) {
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(str, &n);
    if (p == nullptr) {
      failed_ = true;
      return;
    }
    text_ = std::string_view(p, static_cast<std::size_t>(n));
    return;
  }
  // A str of characters below U+0100 (a degree sign, the accents of Western names: most texts past ASCII):
  // its bytes at once, each written as one or two.
  if (PyObject* bytes = latin1_bytes(str, failed_); bytes != nullptr) {
    const auto count = static_cast<std::size_t>(PyBytes_Size(bytes));
    char* const out = room_for(2 * count + 1);
    const std::size_t size = write_utf8_of_latin1(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(PyBytes_AsString(bytes)), count), out);
    Py_DECREF(bytes);
    text_ = std::string_view(out, size);
    return;
  }
  if (failed_) return;
  const Py_ssize_t length = PyUnicode_GetLength(str);
  if (length < 0) {
    failed_ = true;
    return;
  }
  const auto count = static_cast<std::size_t>(length);
  std::vector<Py_UCS4>& room = code_point_room();
  std::vector<Py_UCS4> own;
  std::vector<Py_UCS4>& points = count <= kKeptRoom ? room : own;
  points.resize(count);
  if (count != 0 && PyUnicode_AsUCS4(str, points.data(), length, 0) == nullptr) {
    failed_ = true;
    return;
  }
  static_assert(sizeof(Py_UCS4) == sizeof(std::uint32_t));
  char* const out = room_for(4 * count + 1);
  const std::optional<std::size_t> size = write_utf8_of_code_points(
      std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(points.data()), count), out);
  if (size.has_value()) text_ = std::string_view(out, *size);
}

StrText::~StrText() {
  if (holds_room_) encoded_room().held = false;
}

char* StrText::room_for(std::size_t bytes) {
  EncodedRoom& room = encoded_room();
  if (room.held || bytes > kKeptEncoded) {
    encoded_ = std::make_unique_for_overwrite<char[]>(bytes);
    return encoded_.get();
  }
  if (room.size < bytes) {
    room.bytes = std::make_unique_for_overwrite<char[]>(bytes);
    room.size = bytes;
  }
  room.held = true;
  holds_room_ = true;
  return room.bytes.get();
}

}  // namespace meridra::python
