// Tables a module produces: which WHERE comparisons and which order the loop offers the module, how the
// module's answer shapes the filter (argument values, index number and string), which terms the loop
// still tests itself, and when the ORDER BY pass is left out because the module delivers the order.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_harness.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using testing::Engine;
using testing::I;
using testing::Rows;
using testing::T;

// The module of the tests: column 0 `n` (integer), column 1 `label`. It takes an equality on n when the
// value is computable (index number bit 1, index string "n-eq") and, when asked for n descending, delivers
// that order (bit 2). How it answers is set per test.
struct ModuleBehaviour {
  bool take_equality = true;
  bool omit = true;
  bool filter_rows = true;        // false: the cursor ignores the argument (a module that only hints)
  bool take_unusable = false;     // a faulty module that takes a value the loop cannot compute yet
};

struct Offer {
  std::vector<VirtualIndexConstraint> constraints;
  std::vector<VirtualIndexOrderBy> order_by;
};

class TestModule : public ExtensionLookup {
 public:
  ExternalFuncRef find_function(std::string_view) const override { return {}; }
  EngineResult<std::shared_ptr<VirtualTable>> table_valued_function(
      std::string_view name, const std::optional<parser::ExprList>&, std::optional<std::string_view>) const override {
    return Err{no_such_table_valued_function(name)};
  }
  EngineResult<std::optional<VirtualIndexAnswer>> best_index(
      const VirtualTable&, const std::vector<VirtualIndexConstraint>& constraints,
      const std::vector<VirtualIndexOrderBy>& order_by) const override {
    offers.push_back(Offer{constraints, order_by});
    VirtualIndexAnswer a;
    a.usages.resize(constraints.size());
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      const auto& c = constraints[i];
      if (behaviour.take_equality && c.column == 0 && c.op == 2 && (c.usable || behaviour.take_unusable) &&
          a.idx_num == 0) {
        a.usages[i] = VirtualIndexUsage{1, behaviour.omit};
        a.idx_num |= 1;
        a.idx_str = "n-eq";
      }
    }
    if (order_by.size() == 1 && order_by[0].column == 0 && order_by[0].desc) {
      a.order_by_consumed = true;
      a.idx_num |= 2;
    }
    return std::optional<VirtualIndexAnswer>(a);
  }

  ModuleBehaviour behaviour;
  mutable std::vector<Offer> offers;
};

struct FilterCall {
  std::int64_t idx_num;
  std::optional<std::string> idx_str;
  std::vector<Value> args;
};

class RowsCursor : public vdbe::VirtualTableCursor {
 public:
  RowsCursor(Rows rows, const ModuleBehaviour& b, std::vector<FilterCall>& calls)
      : all_(std::move(rows)), b_(b), calls_(calls) {}
  EngineResult<bool> filter(std::int64_t idx_num, const std::optional<std::string>& idx_str,
                            std::span<const Value> args) override {
    calls_.push_back(FilterCall{idx_num, idx_str, {args.begin(), args.end()}});
    rows_.clear();
    for (auto& r : all_) {
      if ((idx_num & 1) && b_.filter_rows && !(r[0] == args[0])) continue;
      rows_.push_back(r);
    }
    if (idx_num & 2) {
      std::stable_sort(rows_.begin(), rows_.end(),
                       [](auto& x, auto& y) { return x[0].as_integer() > y[0].as_integer(); });
    }
    at_ = 0;
    return at_ < rows_.size();
  }
  EngineResult<Value> column(std::size_t i) override { return rows_[at_][i]; }
  EngineResult<bool> next() override { return ++at_ < rows_.size(); }
  EngineResult<std::int64_t> rowid() override { return static_cast<std::int64_t>(at_ + 1); }

 private:
  Rows all_, rows_;
  std::size_t at_ = 0;
  const ModuleBehaviour& b_;
  std::vector<FilterCall>& calls_;
};

struct VirtualFixture {
  Engine e;
  std::shared_ptr<TestModule> module = std::make_shared<TestModule>();
  std::vector<FilterCall> calls;

  VirtualFixture() {
    e.table("CREATE TABLE t(a INTEGER)", {{I(2)}, {I(5)}});
    auto vt = std::make_shared<VirtualTable>();
    vt->name = "nums";
    Column n;
    n.name = "n";
    n.ty = ColumnType::Integer;
    n.ty_str = "INTEGER";
    Column label;
    label.name = "label";
    label.ty = ColumnType::Text;
    label.ty_str = "TEXT";
    vt->columns = {n, label};
    e.schema().add_virtual_table(vt);
    e.extensions = module;
    e.conn->virtual_tables = [this](const VirtualTable&) -> EngineResult<std::unique_ptr<vdbe::VirtualTableCursor>> {
      Rows rows{{I(3), T("c")}, {I(1), T("a")}, {I(2), T("b")}, {I(2), T("bb")}};
      return std::unique_ptr<vdbe::VirtualTableCursor>(std::make_unique<RowsCursor>(rows, module->behaviour, calls));
    };
  }
};

std::string describe(const std::vector<VirtualIndexConstraint>& cs) {
  std::string out;
  for (auto& c : cs) {
    if (!out.empty()) out += " ";
    out +=
        std::to_string(c.column) + ":" + std::to_string(c.op) + (c.usable ? ":u:" : ":-:") + std::to_string(c.term_ref);
  }
  return out;
}

TEST(VirtualTableLoop, ComparisonsOfferedToTheModule) {
  struct Case {
    const char* sql;
    const char* offered;  // column:op:usable:term reference, in WHERE-term order
  };
  const Case cases[] = {
      {"SELECT * FROM nums WHERE n > 5", "0:16:u:0"},
      // The column on the right: the operator is read the other way round and the term's low bit set.
      {"SELECT * FROM nums WHERE 5 > n", "0:4:u:1"},
      {"SELECT * FROM nums WHERE 5 <= n", "0:32:u:1"},
      {"SELECT * FROM nums WHERE label = 'a' AND n <> 2", "1:2:u:0 0:68:u:2"},
      // IS, arithmetic on the column and a value that differs per call are not usable constraints.
      {"SELECT * FROM nums WHERE n IS 2", ""},
      {"SELECT * FROM nums WHERE n + 1 = 3", ""},
      {"SELECT * FROM nums WHERE n = random()", "0:2:-:0"},
      // A value from the table itself cannot be known before its loop opens.
      {"SELECT * FROM nums WHERE n = length(label)", "0:2:-:0"},
  };
  for (const auto& c : cases) {
    VirtualFixture f;
    f.module->behaviour.take_equality = false;
    auto program = f.e.prepare(c.sql);
    ASSERT_TRUE(program.ok()) << c.sql << ": " << program.error().to_string();
    ASSERT_EQ(f.module->offers.size(), 1u) << c.sql;
    EXPECT_EQ(describe(f.module->offers[0].constraints), c.offered) << c.sql;
  }
}

TEST(VirtualTableLoop, TheModulesArgumentsAndWhatTheLoopStillTests) {
  struct Case {
    const char* name;
    ModuleBehaviour behaviour;
    std::vector<std::string> rows;
  };
  // The module filters, or only hints (then the loop's own test must remain), or promises to filter and
  // does not (then the term is gone from the loop: the rows show that the promise was taken at its word).
  const Case cases[] = {
      {"filters and omits", {true, true, true, false}, {"b", "bb"}},
      {"hints without omitting", {true, false, false, false}, {"b", "bb"}},
      {"omits without filtering", {true, true, false, false}, {"c", "a", "b", "bb"}},
  };
  for (const auto& c : cases) {
    VirtualFixture f;
    f.module->behaviour = c.behaviour;
    Rows rows = f.e.rows("SELECT label FROM nums WHERE n = 1 + 1");
    EXPECT_EQ(testing::rows_text(rows), c.rows) << c.name;
    ASSERT_EQ(f.calls.size(), 1u) << c.name;
    EXPECT_EQ(f.calls[0].idx_num, 1) << c.name;
    EXPECT_EQ(f.calls[0].idx_str, std::optional<std::string>("n-eq")) << c.name;
    ASSERT_EQ(f.calls[0].args.size(), 1u) << c.name;
    EXPECT_EQ(f.calls[0].args[0], I(2)) << c.name;
  }
}

TEST(VirtualTableLoop, ValuesFromOuterLoopsArePassedPerRow) {
  VirtualFixture f;
  Rows rows = f.e.rows("SELECT t.a, nums.label FROM t CROSS JOIN nums WHERE nums.n = t.a");
  EXPECT_EQ(testing::rows_text(rows), (std::vector<std::string>{"2|b", "2|bb"}));
  ASSERT_EQ(f.calls.size(), 2u);
  EXPECT_EQ(f.calls[0].args, std::vector<Value>{I(2)});
  EXPECT_EQ(f.calls[1].args, std::vector<Value>{I(5)});
}

// The row of NULLs of an unmatched LEFT JOIN row cannot be put on a module's cursor: refused, never run
// as an inner join.
TEST(VirtualTableLoop, LeftJoinWithAModulesTableOnTheRightIsRefused) {
  VirtualFixture f;
  EXPECT_NE(f.e.error("SELECT t.a, nums.label FROM t LEFT JOIN nums ON nums.n = t.a")
                .find("LEFT JOIN with the virtual table nums"),
            std::string::npos);
  // On the left it is an ordinary outer loop.
  EXPECT_EQ(testing::rows_text(f.e.rows("SELECT nums.n, t.a FROM nums LEFT JOIN t ON t.a = nums.n WHERE nums.n < 3")),
            (std::vector<std::string>{"1|NULL", "2|2", "2|2"}));
}

TEST(VirtualTableLoop, OrderDeliveredByTheModuleSkipsTheSortPass) {
  struct Case {
    const char* sql;
    std::vector<std::string> rows;
    bool sorted_by_program;
  };
  const Case cases[] = {
      {"SELECT n, label FROM nums ORDER BY n DESC", {"3|c", "2|b", "2|bb", "1|a"}, false},
      {"SELECT n, label FROM nums ORDER BY n", {"1|a", "2|b", "2|bb", "3|c"}, true},
      // Not one table's plain columns: no order is offered, the program sorts.
      {"SELECT n, label FROM nums ORDER BY -n", {"3|c", "2|b", "2|bb", "1|a"}, true},
  };
  for (const auto& c : cases) {
    VirtualFixture f;
    auto program = f.e.prepare(c.sql);
    ASSERT_TRUE(program.ok()) << c.sql;
    bool sorts = false;
    for (auto& i : program->instructions) sorts |= std::string(i.insn.name()) == "SorterSort";
    EXPECT_EQ(sorts, c.sorted_by_program) << c.sql;
    auto rows = f.e.run(*program);
    ASSERT_TRUE(rows.ok()) << c.sql;
    EXPECT_EQ(testing::rows_text(*rows), c.rows) << c.sql;
  }
}

TEST(VirtualTableLoop, ModuleTakingAValueNotYetComputableIsAnError) {
  VirtualFixture f;
  f.module->behaviour.take_unusable = true;
  EXPECT_NE(f.e.error("SELECT label FROM nums WHERE n = length(label)").find("best-index"), std::string::npos);
}

}  // namespace
}  // namespace quorl::core
