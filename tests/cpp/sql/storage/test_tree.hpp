// A b-tree in a fresh in-memory database, inside a write transaction, with its integrity check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {

struct Tree {
  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::uint32_t root = 0;

  explicit Tree(std::uint32_t page_size, bool index = false) {
    db = *StorageDatabase::create_memory(page_size);
    pager = db->connect(100000);
    EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
    EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
    root = *pager->create_btree(index ? kCreateBTreeIndex : kCreateBTreeTable);
  }
  // Findings of the integrity check of this tree (or of the tree rooted at `tree`).
  std::vector<std::string> check(std::uint32_t tree = 0) {
    std::vector<IntegrityCheckError> findings;
    auto r = integrity_check_tree(tree != 0 ? tree : root, findings, *pager);
    std::vector<std::string> out;
    if (!r.ok()) out.push_back(r.error().to_string());
    for (auto& f : findings) out.push_back(f.to_string());
    return out;
  }
};

}  // namespace quorl::core
