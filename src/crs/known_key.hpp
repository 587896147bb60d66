// A key of a text compared with one of the keys a reader knows, written as a literal: the length first,
// then the bytes, which the compiler compares in place as a few loads rather than by a call. For the
// checks asked of every entry of a text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace meridra::crs {

template <std::size_t N>
inline bool is_known_key(std::string_view key, const char (&known)[N]) noexcept {
  return key.size() == N - 1 && std::memcmp(key.data(), known, N - 1) == 0;
}

}  // namespace meridra::crs
