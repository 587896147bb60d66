// Where the pointer map of an auto-vacuum database lies. Each pointer-map page holds U/5 five-byte
// entries (U the usable page size) for the pages that follow it: a type byte and a big-endian parent page.
// Page 2 is the first map page and every (U/5 + 1)-th page after it is one, except that a map page falling
// on the lock-byte page moves to the page after it. The lock-byte page, the page holding file offsets
// 1073741824 to 1073742335, never holds anything: its bytes are the locks of other programs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorl::core {

enum class PtrmapType : std::uint8_t { RootPage = 1, FreePage = 2, Overflow1 = 3, Overflow2 = 4, BTreeNode = 5 };

// One pointer-map entry: the page's role and the page that refers to it (0 for roots and free pages).
struct PtrmapEntry {
  PtrmapType type = PtrmapType::RootPage;
  std::uint32_t parent = 0;
  bool operator==(const PtrmapEntry&) const = default;
};

// The page that holds the file offset 1073741824.
std::uint64_t lock_byte_page(std::uint32_t page_size);
// The pointer-map page that maps page `page` (the page itself when it is a map page). requires: page >= 2.
std::uint64_t ptrmap_page_of(std::uint64_t page, std::uint32_t page_size, std::size_t usable_size);
bool is_ptrmap_page(std::uint64_t page, std::uint32_t page_size, std::size_t usable_size);
// Whether page `page` may hold content: not page 1's place in the map, a map page or the lock-byte page.
// (Page 1 holds content but has no entry.)
bool has_ptrmap_entry(std::uint64_t page, std::uint32_t page_size, std::size_t usable_size);

}  // namespace quorl::core
