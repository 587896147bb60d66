// Pager tests that follow one byte of a page through transactions and connections.
#pragma once

#include <gtest/gtest.h>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

inline constexpr std::size_t kTestByte = 10;

inline std::uint8_t byte_of(const PageRef& page) { return page->contents->as_span()[kTestByte]; }

// Starts a write transaction that sets the byte of page `n` (a new page when `n` is past the end).
inline void change_byte(Pager& pager, std::uint64_t n, std::uint8_t value) {
  ASSERT_EQ(*pager.begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager.begin_write_tx(), LockOutcome::Ok);
  PageRef page = n > pager.database_size() ? *pager.allocate_page() : *pager.read_page(n);
  ASSERT_EQ(page->id, n);
  page->contents->as_span()[kTestByte] = value;
  page->set_dirty();
  pager.add_dirty(n);
}

// One committed write transaction that sets the byte of page `n`, and changes page 1 too when `header`.
inline void commit_byte(Pager& pager, std::uint64_t n, std::uint8_t value, bool header = false) {
  change_byte(pager, n, value);
  if (header) {
    ASSERT_TRUE(pager.write_database_header().ok());
  }
  ASSERT_TRUE(pager.commit_tx().ok());
}

}  // namespace quorl::core
