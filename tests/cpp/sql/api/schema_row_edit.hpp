// Damage as another writer leaves it: rows of a closed database file's schema table rewritten through the
// b-tree layer, which statements may not do (the schema table is written by DDL alone).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/types/record.hpp"

namespace quorl::testing {

// Calls `edit` with the five values (type, name, tbl_name, rootpage, sql) of every schema row, in rowid
// order, and stores each row again as `edit` leaves it. requires: no connection holds the file open.
inline void edit_schema_rows(const std::string& path, const std::function<void(std::vector<core::Value>&)>& edit) {
  auto storage = core::StorageDatabase::open_file(std::make_shared<core::FileIo>(), path, 0);
  ASSERT_TRUE(storage.ok()) << storage.error().to_string();
  auto pager = (*storage)->connect();
  ASSERT_EQ(*pager->begin_read_tx(), core::LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), core::LockOutcome::Ok);
  std::vector<std::pair<std::int64_t, std::vector<core::Value>>> rows;
  {
    core::BTreeCursor schema(pager, 1);
    for (auto on = schema.rewind(); on.ok() && *on; on = schema.next()) {
      const core::ImmutableRecord* record = *schema.record();
      std::vector<core::Value> values;
      for (const core::ValueRef& v : record->values()) values.push_back(v.to_owned());
      rows.emplace_back(**schema.rowid(), std::move(values));
    }
    for (auto& [rowid, values] : rows) {
      edit(values);
      core::ImmutableRecord record = core::ImmutableRecord::from_values(std::span<const core::Value>(values));
      ASSERT_TRUE(schema.insert(core::TableRowId{rowid, record.payload()}).ok());
    }
  }
  ASSERT_TRUE(pager->commit_tx().ok());
  ASSERT_TRUE(pager->checkpoint_shutdown().ok());
}

// Gives the schema row named `name` the root page of the row named `like`.
inline void swap_in_root_page(const std::string& path, const std::string& name, const std::string& like) {
  core::Value root;
  edit_schema_rows(path, [&](std::vector<core::Value>& row) {
    if (row[1].is_text() && row[1].text_bytes() == like) root = row[3];
  });
  edit_schema_rows(path, [&](std::vector<core::Value>& row) {
    if (row[1].is_text() && row[1].text_bytes() == name) row[3] = root;
  });
}

}  // namespace quorl::testing
