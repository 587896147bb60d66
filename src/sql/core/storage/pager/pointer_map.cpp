/*
 * Computes pointer-map positions from the page number and the page sizes alone, reading no page.
 */
#include "sql/core/storage/pager/pointer_map.hpp"

namespace quorl::core {

namespace {
constexpr std::uint64_t kLockByteOffset = 1073741824;
}

std::uint64_t lock_byte_page(std::uint32_t page_size) { return kLockByteOffset / page_size + 1; }

std::uint64_t ptrmap_page_of(std::uint64_t page, std::uint32_t page_size, std::size_t usable_size) {
  const std::uint64_t group = usable_size / 5 + 1;
  // With 4096 usable bytes a group is 820 pages, so pages 2 to 821 give 2 and page 822 gives
  // itself. The subtraction is unsigned and would wrap for page 1.
  std::uint64_t map = (page - 2) / group * group + 2;
  if (map == lock_byte_page(page_size)) ++map;
  return map;
}

bool is_ptrmap_page(std::uint64_t page, std::uint32_t page_size, std::size_t usable_size) {
  return page >= 2 && ptrmap_page_of(page, page_size, usable_size) == page;
}

bool has_ptrmap_entry(std::uint64_t page, std::uint32_t page_size, std::size_t usable_size) {
  return page >= 3 && page != lock_byte_page(page_size) && !is_ptrmap_page(page, page_size, usable_size);
}

}  // namespace quorl::core
