// Query benchmarks over the EPSG dataset (data/epsg/epsg.sqlite, or the file MERIDRA_EPSG_SQLITE names):
// the query shapes of the CRS lookups, each measured as
// translation alone (parse, plan, optimize, emit) and as translation plus execution to the last row.
//   lookup_rowid      a code looked up through the INTEGER PRIMARY KEY (the key written as a text: its
//                     probe takes the column's integer affinity)
//   lookup_index      equality on the leading column of a primary-key index
//   join              two tables joined on a code, the outer one found by its key
//   order_limit       a NOCASE name filter with ORDER BY ... DESC LIMIT 1
#include <benchmark/benchmark.h>


#include "epsg_image.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/vdbe/interpreter.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core {
namespace {

class BenchConnection : public vdbe::ConnectionState {
 public:
  std::shared_ptr<IoBackend> io_backend() override { return io; }
  EngineResult<std::shared_ptr<const Schema>> schema(std::size_t) override {
    return std::shared_ptr<const Schema>(main);
  }
  EngineStatus update_schema(std::size_t, const std::function<void(Schema&)>& change) override {
    change(*main);
    return meridra::common::Unit{};
  }
  std::shared_ptr<IoBackend> io = std::make_shared<MemoryIo>();
  std::shared_ptr<Schema> main = std::make_shared<Schema>();
};

struct Epsg {
  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::shared_ptr<BenchConnection> conn = std::make_shared<BenchConnection>();

  EngineResult<vdbe::Program> prepare(const char* sql) const {
    parser::SqlStatementReader reader(sql);
    auto next = reader.next();
    auto* cmd = std::get_if<std::optional<parser::ParsedCommand>>(&next);
    if (!cmd || !*cmd) return meridra::common::Err{EngineError::parse("no statement")};
    return translate(
        std::move((*cmd)->statement),
        TranslateInputs{conn->main, conn, nullptr, pager->header().schema_cookie, TranslationMode::Normal});
  }

  // Runs the program to its end; the number of rows.
  std::size_t run(const vdbe::Program& p) const {
    vdbe::ProgramState state(p.register_count, p.cursor_count());
    std::size_t rows = 0;
    for (;;) {
      auto r = vdbe::run_program_step(p, state, pager);
      if (!r.ok() || *r == StepResult::Done) return rows;
      if (*r == StepResult::Row) ++rows;
    }
  }

  static Epsg* get() {
    static Epsg* instance = []() -> Epsg* {
      auto image = bench::load_epsg_image();
      if (image.empty()) return nullptr;
      auto e = new Epsg;
      e->db = *StorageDatabase::open_from_image(image);
      e->pager = e->db->connect();
      // The schema is read by a program of the engine itself, as a connection reads it at open.
      auto program = e->prepare("SELECT * FROM sqlite_schema");
      if (!program.ok()) return nullptr;
      struct Rows : RowSource {
        const Epsg* e;
        vdbe::Program p;
        vdbe::ProgramState s;
        std::vector<Value> row;
        Rows(const Epsg* epsg, vdbe::Program prog)
            : e(epsg), p(std::move(prog)), s(p.register_count, p.cursor_count()) {}
        EngineResult<StepResult> step() override {
          MERIDRA_TRY(StepResult r, vdbe::run_program_step(p, s, e->pager));
          if (r == StepResult::Row) {
            row.clear();
            for (std::size_t i = 0; i < s.current_row->count(); ++i) row.push_back(s.current_row->get_value(i));
          }
          return r;
        }
        const Value& column(std::size_t i) const override { return row.at(i); }
        EngineStatus run_io_once() override { return meridra::common::Unit{}; }
      } rows(e, std::move(program).value());
      auto fresh = std::make_shared<Schema>();
      if (!load_schema_rows(&rows, *fresh, nullptr).ok()) return nullptr;
      e->conn->main = fresh;
      return e;
    }();
    return instance;
  }
};

const char* const kLookupRowid =
    "SELECT coord_ref_sys_name, coord_ref_sys_kind, datum_code FROM epsg_coordinatereferencesystem "
    "WHERE coord_ref_sys_code = '4326'";
const char* const kLookupIndex =
    "SELECT coord_axis_abbreviation, coord_axis_orientation FROM epsg_coordinateaxis WHERE coord_sys_code = 6422";
const char* const kJoin =
    "SELECT c.coord_ref_sys_name, d.datum_name FROM epsg_coordinatereferencesystem c "
    "JOIN epsg_datum d ON d.datum_code = c.datum_code WHERE c.coord_ref_sys_code = 4326";
const char* const kOrderLimit =
    "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_name = 'WGS 84' "
    "ORDER BY coord_ref_sys_code DESC LIMIT 1";

void BM_Translate(benchmark::State& state, const char* sql) {
  Epsg* e = Epsg::get();
  if (!e) return state.SkipWithError("EPSG fixture not found");
  for (auto _ : state) {
    auto p = e->prepare(sql);
    if (!p.ok()) return state.SkipWithError(p.error().to_string().c_str());
    benchmark::DoNotOptimize(p->instructions.size());
  }
}

void BM_TranslateAndRun(benchmark::State& state, const char* sql) {
  Epsg* e = Epsg::get();
  if (!e) return state.SkipWithError("EPSG fixture not found");
  std::size_t rows = 0;
  for (auto _ : state) {
    auto p = e->prepare(sql);
    if (!p.ok()) return state.SkipWithError(p.error().to_string().c_str());
    rows = e->run(*p);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK_CAPTURE(BM_Translate, lookup_rowid, kLookupRowid);
BENCHMARK_CAPTURE(BM_Translate, lookup_index, kLookupIndex);
BENCHMARK_CAPTURE(BM_Translate, join, kJoin);
BENCHMARK_CAPTURE(BM_Translate, order_limit, kOrderLimit);
BENCHMARK_CAPTURE(BM_TranslateAndRun, lookup_rowid, kLookupRowid);
BENCHMARK_CAPTURE(BM_TranslateAndRun, lookup_index, kLookupIndex);
BENCHMARK_CAPTURE(BM_TranslateAndRun, join, kJoin);
BENCHMARK_CAPTURE(BM_TranslateAndRun, order_limit, kOrderLimit);

}  // namespace
}  // namespace quorl::core
