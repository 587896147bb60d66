// Whether a key of a text is one of a table of keys a reader knows: each compared by its length first,
// then its bytes, which the compiler compares in place as a few loads rather than by a call, the table
// being known where it is compiled. For the checks asked of every entry of a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace meridra::crs {

template <std::size_t N>
inline bool is_among_known_keys(std::string_view key, const std::array<std::string_view, N>& known) noexcept {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((key.size() == known[I].size() && std::memcmp(key.data(), known[I].data(), known[I].size()) == 0) ||
            ...);
  }(std::make_index_sequence<N>{});
}

}  // namespace meridra::crs
