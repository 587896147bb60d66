/*
 * Lays the given objects out as in-memory rows of type, name, table name, root page and SQL, and
 * has the schema loader step through them.
 */
#include "schema_builder.hpp"

#include <gtest/gtest.h>

#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema_loader.hpp"

namespace quorl::core::testing {
namespace {

class VectorRows : public RowSource {
 public:
  explicit VectorRows(std::vector<std::vector<Value>> rows) : rows_(std::move(rows)) {}
  EngineResult<StepResult> step() override {
    if (next_ >= rows_.size()) return StepResult::Done;
    // current_ stays on the row just delivered while next_ moves past it, so column() is
    // meaningful only after a step() that returned Row.
    current_ = next_++;
    return StepResult::Row;
  }
  const Value& column(std::size_t i) const override { return rows_[current_].at(i); }
  EngineStatus run_io_once() override { return meridra::common::Unit{}; }

 private:
  std::vector<std::vector<Value>> rows_;
  std::size_t next_ = 0, current_ = 0;
};

}  // namespace

Schema build_schema(const std::vector<SchemaObject>& objects) {
  std::vector<std::vector<Value>> rows;
  std::int64_t root = 2;
  for (auto& o : objects) {
    // A view gets root 0 and uses up no number: table, view, index get 2, 0, 3.
    rows.push_back({Value::text(o.type), Value::text(o.name), Value::text(o.tbl_name),
                    Value::integer(o.type == "view" ? 0 : root++),
                    o.sql.empty() ? Value::null() : Value::text(o.sql)});
  }
  Schema schema;
  VectorRows source(std::move(rows));
  SchemaLoadNotes notes;
  auto st = load_schema_rows(&source, schema, nullptr, &notes);
  EXPECT_TRUE(st.ok()) << st.error().to_string();
  // The streamed message is evaluated only on failure, so front() never runs on an empty list.
  EXPECT_TRUE(notes.skipped.empty()) << notes.skipped.front();
  return schema;
}

}  // namespace quorl::core::testing
