/*
 * Turns finished table rows into the bytes of an SQLite database, and checks such bytes again.
 * write_image creates the tables, fills them in one transaction, then adds indexes, view and
 * statistics, and reads the file back once the connection is closed. check_image opens an image
 * afresh and gathers what is wrong with its trees into one text. Failures of either come back as
 * error results.
 */
#include "image_file.hpp"

#include "layout.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"

namespace meridra::crsdb_builder {

BuildResult<std::vector<std::uint8_t>> write_image(const ImageRows& rows) {
  auto database = quorl::Database::open_memory();
  if (!database.ok()) return common::Err{database.error().to_string()};
  {
    MERIDRA_TRY(SqlSession target, SqlSession::open(*database));
    for (const TableLayout& table : table_layouts()) MERIDRA_CHECK(target.exec(create_table_sql(table)));
    MERIDRA_CHECK(target.exec("BEGIN"));
    for (const TableLayout& table : table_layouts()) {
      // Tables come from the layout list, so one without rows stays empty, and rows under a name
      // the list lacks are not written.
      auto found = rows.tables.find(std::string(table.name));
      if (found == rows.tables.end()) continue;
      MERIDRA_TRY(SqlSession::Repeated insert, target.prepare(insert_sql(table)));
      for (const std::vector<Value>& row : found->second) MERIDRA_CHECK(insert.run(row));
    }
    MERIDRA_CHECK(target.exec("COMMIT"));
    // A unique index built after the rows still refuses duplicate keys, which ends the build here.
    for (const IndexLayout& index : index_layouts()) MERIDRA_CHECK(target.exec(create_index_sql(index)));
    MERIDRA_CHECK(target.exec(create_view_sql()));
    MERIDRA_CHECK(target.exec("ANALYZE"));
    target.connection()->close();
  }
  const std::shared_ptr<quorl::core::IoFile>& file = (*database)->storage()->file();
  auto size = file->size();
  if (!size.ok()) return common::Err{size.error().to_string()};
  std::vector<std::uint8_t> image(*size);
  auto read = file->pread(0, image);
  if (!read.ok()) return common::Err{read.error().to_string()};
  // The SQLite header is 100 bytes long, so passing this test also keeps the two writes below in
  // bounds.
  if (image.size() < 100) return common::Err{std::string("the written database has no header")};
  image[18] = 1;
  image[19] = 1;
  return image;
}

BuildStatus check_image(const std::vector<std::uint8_t>& image) {
  auto database = quorl::Database::open_from_memory(image);
  if (!database.ok()) return common::Err{"the image does not open: " + database.error().to_string()};
  MERIDRA_TRY(SqlSession session, SqlSession::open(*database));
  // Page 1 roots the schema table, which does not list itself; views have root page 0 and drop out
  // of the query.
  std::vector<std::uint64_t> roots = {1};
  MERIDRA_CHECK(session.query("SELECT rootpage FROM sqlite_schema WHERE rootpage > 0", [&](std::span<const Value> r) {
    if (r[0].is_integer()) roots.push_back(static_cast<std::uint64_t>(r[0].as_integer()));
  }));
  std::shared_ptr<quorl::core::Pager> pager = (*database)->storage()->connect();
  // The walk reads pages, which a pager does only inside a read snapshot.
  auto read = pager->begin_read_tx();
  if (!read.ok()) return common::Err{"the image does not open: " + read.error().to_string()};
  std::string report;
  for (std::uint64_t root : roots) {
    std::vector<quorl::core::IntegrityCheckError> findings;
    auto walked = quorl::core::integrity_check_tree(root, findings, *pager);
    if (!walked.ok()) report += "tree " + std::to_string(root) + ": " + walked.error().to_string() + "\n";
    for (const auto& f : findings) report += "tree " + std::to_string(root) + ": " + f.to_string() + "\n";
  }
  if (!report.empty()) return common::Err{std::move(report)};
  return common::Unit{};
}

}  // namespace meridra::crsdb_builder
