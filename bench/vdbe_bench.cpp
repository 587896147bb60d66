// Interpreter benchmarks: a VM-bound aggregate, sum(a) over a million generated rows, as the program the
// translators would emit for "SELECT sum(a) FROM t" (OpenRead, Rewind, Column, AggStep, Next, AggFinal,
// ResultRow), and the same scan with a filter (WHERE a % 7 = 0).
#include <benchmark/benchmark.h>

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/core/vdbe/interpreter.hpp"

namespace quorl::core::vdbe {
namespace {

// Builds a one-table in-memory database once per process, hand-assembles a bytecode program over
// it and times the interpreter stepping that program to completion. Both benchmarks go through the
// same runner and differ only in whether the program contains the remainder test. The table and
// the program are ready before the timed loop starts, so an iteration pays for a new program state
// and the scan, not for inserting rows or building instructions. The program shares ownership of
// nothing that is rebuilt between runs: every run reads the same committed tree through the same
// pager.
constexpr std::int64_t kRows = 1'000'000;

class BenchConnection final : public ConnectionState {
 public:
  std::shared_ptr<IoBackend> io_backend() override { return io_; }
  EngineResult<std::shared_ptr<const Schema>> schema(std::size_t) override { return schema_; }
  // Changes the schema object in place, so pointers handed out earlier by schema() see the change
  // too; the database index is ignored because there is just one schema.
  EngineStatus update_schema(std::size_t, const std::function<void(Schema&)>& change) override {
    change(*schema_);
    return meridra::common::Unit{};
  }

 private:
  std::shared_ptr<IoBackend> io_ = std::make_shared<MemoryIo>();
  std::shared_ptr<Schema> schema_ = std::make_shared<Schema>();
};

struct Table {
  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::shared_ptr<BTreeTable> table;
  std::shared_ptr<BenchConnection> conn = std::make_shared<BenchConnection>();

  // The function-local static fills the table on the first call, and later calls return the same
  // object, so both benchmarks scan identical data.
  static Table& get() {
    static Table t = [] {
      Table t;
      t.db = *StorageDatabase::create_memory(4096);
      // The load is one write transaction whose pages stay cached until commit, hence a cache of
      // 100000 pages.
      t.pager = t.db->connect(100000);
      (void)t.pager->begin_read_tx();
      (void)t.pager->begin_write_tx();
      const std::uint32_t root = *t.pager->create_btree(kCreateBTreeTable);
      {
        // The inner scope ends the cursor's life before the transaction commits.
        BTreeCursor c(t.pager, root);
        for (std::int64_t i = 1; i <= kRows; ++i) {
          // Column 0 repeats the rowid, so the unfiltered sum is 1000000 * 1000001 / 2 =
          // 500000500000, well within 64 bits.
          const Value row[] = {Value::integer(i), Value::text("row")};
          ImmutableRecord rec = ImmutableRecord::from_values(std::span<const Value>(row));
          (void)c.insert(TableRowId{i, rec.payload()});
        }
      }
      (void)t.pager->commit_tx();
      t.table = std::make_shared<BTreeTable>();
      t.table->root_page = root;
      t.table->name = "t";
      return t;
    }();
    return t;
  }
};

// SELECT sum(a) FROM t [WHERE a % 7 = 0]
Program sum_program(Table& t, bool filtered) {
  ProgramBuilder b;
  b.connection = t.conn;
  b.emit_prologue();
  const auto cur = b.alloc_cursor_id(CursorType::btree_table(t.table));
  const auto a = b.alloc_register();
  const auto acc = b.alloc_register();
  const auto seven = b.alloc_register();
  const auto zero = b.alloc_register();
  const auto rem = b.alloc_register();
  b.emit_insn(insn::Null{.dest = acc, .dest_end = std::nullopt});
  b.emit_insn(insn::Integer{.value = 7, .dest = seven});
  // The mark applies to the instruction emitted last, so it has to follow its Integer directly.
  b.mark_last_insn_constant();
  b.emit_insn(insn::Integer{.value = 0, .dest = zero});
  b.mark_last_insn_constant();
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t.table->root_page, .db = 0});
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  const auto next = b.allocate_label();
  // An empty table jumps past the loop to AggFinal, so a result row is still produced.
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_insn(insn::Column{.cursor_id = cur, .column = 0, .dest = a, .default_ = {}});
  if (filtered) {
    // The remainder gets its own register, leaving the column value intact for AggStep.
    b.emit_insn(insn::Remainder{.lhs = a, .rhs = seven, .dest = rem});
    // Skips the row unless the remainder is 0: 14 % 7 = 0 falls through to AggStep, 15 % 7 = 1
    // jumps to Next. A NULL remainder jumps as well, as WHERE keeps only rows whose condition is
    // true.
    b.emit_insn(insn::Ne{.lhs = rem, .rhs = zero, .target_pc = next, .flags = CmpInsFlags{}.with_jump_if_null(),
                         .collation = {}});
  }
  b.emit_insn(insn::AggStep{.acc_reg = acc, .col = a, .delimiter = 0, .func = AggFunc::Sum});
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
  b.resolve_label_checked(end);
  b.emit_insn(insn::AggFinal{.register_ = acc, .func = AggFunc::Sum});
  b.emit_insn(insn::ResultRow{.start_reg = acc, .count = 1});
  b.epilogue(TransactionMode::Read);
  return std::move(b).build(nullptr, t.conn, false);
}

void run_sum(benchmark::State& state, bool filtered) {
  Table& t = Table::get();
  const Program p = sum_program(t, filtered);
  std::int64_t sum = 0;
  for (auto _ : state) {
    // Registers and cursors belong to the state, so each iteration needs a new one to start from
    // the first instruction.
    ProgramState s(p.register_count, p.cursor_count());
    for (;;) {
      auto r = run_program_step(p, s, t.pager);
      if (!r.ok()) {
        state.SkipWithError(r.error().to_string().c_str());
        return;
      }
      if (*r == StepResult::Row) sum = s.current_row->get_value(0).as_integer();
      if (*r == StepResult::Done) break;
    }
  }
  benchmark::DoNotOptimize(sum);
  // Counts rows scanned, not rows summed: the filtered program also visits all kRows rows.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SumMillionRows(benchmark::State& state) { run_sum(state, false); }
void BM_SumMillionRowsFiltered(benchmark::State& state) { run_sum(state, true); }

BENCHMARK(BM_SumMillionRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumMillionRowsFiltered)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl::core::vdbe
