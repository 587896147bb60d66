// The instruction set table and the program builder: handler routing, debug forms, constant hoisting
// and label resolution, column defaults, and the builder's refusals.
#include "common/invariant.hpp"
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

TEST(InstructionSetTest, OneTableFeedsNamesAndHandlers) {
  ASSERT_EQ(kOpcodeCount, 132u);
  EXPECT_STREQ(opcode_name(Opcode::Init), "Init");
  EXPECT_STREQ(opcode_name(Opcode::Savepoint), "Savepoint");
  EXPECT_STREQ(opcode_name(Opcode::SorterSkip), "SorterSkip");
  EXPECT_STREQ(opcode_name(Opcode::ResetOnce), "ResetOnce");
  EXPECT_STREQ(opcode_name(Opcode::OnceUnchanged), "OnceUnchanged");
  EXPECT_STREQ(opcode_name(Opcode::RangeEstimate), "RangeEstimate");
  EXPECT_STREQ(opcode_name(Opcode::RequireTreeUnread), "RequireTreeUnread");
  EXPECT_EQ(static_cast<int>(Opcode::Goto), 47);
  EXPECT_EQ(static_cast<int>(Opcode::AggStep), 70);
  for (std::size_t op = 0; op < kOpcodeCount; ++op) EXPECT_NE(opcode_handler(static_cast<Opcode>(op)), nullptr);
  // Shared handlers tell their variants apart; the index comparisons have one handler each.
  EXPECT_EQ(opcode_handler(Opcode::Eq), opcode_handler(Opcode::Ge));
  EXPECT_EQ(opcode_handler(Opcode::Found), opcode_handler(Opcode::NotFound));
  EXPECT_EQ(opcode_handler(Opcode::SeekGE), opcode_handler(Opcode::SeekLT));
  EXPECT_NE(opcode_handler(Opcode::IdxGE), opcode_handler(Opcode::IdxLT));
}

TEST(InstructionSetTest, DebugFormsAndFlags) {
  EXPECT_EQ(Insn(insn::Goto{.target_pc = BranchOffset::label(3)}).debug(), "Goto { target_pc: Label(3) }");
  EXPECT_EQ(Insn(insn::Noop{}).debug(), "Noop");
  EXPECT_EQ(Insn(insn::RealAffinity{.register_ = 2}).debug(), "RealAffinity { register: 2 }");
  EXPECT_EQ(Insn(insn::Null{.dest = 1, .dest_end = std::nullopt}).debug(), "Null { dest: 1, dest_end: None }");
  EXPECT_EQ(BranchOffset().debug(), "Placeholder");
  EXPECT_EQ(static_cast<int>(Cookie::SchemaVersion), 1);
  // Setting an affinity keeps the other flag bits.
  CmpInsFlags f = CmpInsFlags{}.with_jump_if_null().with_affinity(Affinity::Numeric);
  EXPECT_EQ(f.bits, 0x10u | 'C');
  EXPECT_EQ(f.affinity(), Affinity::Numeric);
  EXPECT_TRUE(f.jump_if_null());
  EXPECT_EQ(CmpInsFlags{}.affinity(), Affinity::Blob);
  EXPECT_THROW((void)BranchOffset::label(2).target_index(), meridra::common::InvariantError);
}

// Positions of the instructions by their `dest` after the epilogue, for reorder tests.
std::vector<std::int64_t> integer_values(const Program& p) {
  std::vector<std::int64_t> out;
  for (const auto& e : p.instructions) {
    if (const auto* i = e.insn.get_if<insn::Integer>()) out.push_back(i->value);
  }
  return out;
}

TEST(BuilderTest, HoistsConstantSpansByStartAndRemapsLabels) {
  ProgramBuilder e;
  e.emit_prologue();
  for (int v = 1; v <= 3; ++v) e.emit_insn(insn::Integer{.value = v, .dest = 1});
  auto late = e.open_constant_span();
  e.emit_insn(insn::Integer{.value = 4, .dest = 1});
  e.emit_insn(insn::Integer{.value = 5, .dest = 1});
  e.close_constant_span(*late);
  for (int v = 6; v <= 9; ++v) e.emit_insn(insn::Integer{.value = v, .dest = 1});
  auto early = e.open_constant_span();
  e.emit_insn(insn::Integer{.value = 10, .dest = 1});
  e.close_constant_span(*early);
  const BranchOffset after_ten = e.allocate_label();
  e.resolve_label_checked(after_ten);
  e.emit_insn(insn::Integer{.value = 11, .dest = 1});
  e.emit_insn(insn::Goto{.target_pc = after_ten});
  e.epilogue(TransactionMode::Read);
  Program q = std::move(e).build(nullptr, nullptr, false);
  // Body first (1-3, 6-9, 11), then the spans by start: (4, 5) before (10).
  EXPECT_EQ(integer_values(q), (std::vector<std::int64_t>{1, 2, 3, 6, 7, 8, 9, 11, 4, 5, 10}));
  // Init, body, Goto, Halt, Transaction, constants, Goto back to the start.
  EXPECT_EQ(q.instructions[0].insn.opcode(), Opcode::Init);
  EXPECT_EQ(q.instructions[0].insn.expect<insn::Init>().target_pc, BranchOffset::offset(11));
  EXPECT_EQ(q.instructions[10].insn.opcode(), Opcode::Halt);
  EXPECT_EQ(q.instructions[11].insn.opcode(), Opcode::Transaction);
  EXPECT_EQ(q.instructions.back().insn.expect<insn::Goto>().target_pc, BranchOffset::offset(1));
  // The label bound after 10 follows it to the end of the constants: it now names the final Goto.
  EXPECT_EQ(q.instructions[9].insn.expect<insn::Goto>().target_pc, BranchOffset::offset(15));
}

// A label bound "here" just before constant code names what follows that code once it is hoisted; a label
// bound inside a span (a branch within a constant CASE) moves with the span.
TEST(BuilderTest, LabelsInFrontOfHoistedCodeStayInTheMainFlow) {
  ProgramBuilder e;
  e.emit_prologue();
  const BranchOffset before = e.allocate_label();
  e.resolve_label_here(before);
  auto first = e.open_constant_span();
  e.emit_insn(insn::Integer{.value = 1, .dest = 1});
  const BranchOffset inside = e.allocate_label();
  e.resolve_label_here(inside);
  e.emit_insn(insn::Integer{.value = 2, .dest = 1});
  e.close_constant_span(*first);
  e.emit_insn(insn::Integer{.value = 3, .dest = 2});
  e.mark_last_insn_constant();  // two spans in a row: the label skips both
  e.emit_insn(insn::Integer{.value = 4, .dest = 1});
  e.emit_insn(insn::Goto{.target_pc = before});
  e.emit_insn(insn::Goto{.target_pc = inside});
  e.epilogue(TransactionMode::None);
  Program q = std::move(e).build(nullptr, nullptr, false);
  ASSERT_EQ(integer_values(q), (std::vector<std::int64_t>{4, 1, 2, 3}));
  EXPECT_EQ(q.instructions[2].insn.expect<insn::Goto>().target_pc, BranchOffset::offset(1));
  EXPECT_EQ(q.instructions[3].insn.expect<insn::Goto>().target_pc, BranchOffset::offset(6));
}

TEST(BuilderTest, WithoutSpansKeepsEmissionOrder) {
  ProgramBuilder b;
  b.emit_prologue();
  b.emit_insn(insn::Integer{.value = 1, .dest = 1});
  EXPECT_EQ(b.alloc_null_registers(1), 1u);
  EXPECT_EQ(b.insn_at(2).debug(), "Null { dest: 1, dest_end: None }");
  EXPECT_EQ(b.alloc_null_registers(3), 2u);
  EXPECT_EQ(b.insn_at(3).debug(), "Null { dest: 2, dest_end: Some(4) }");
  b.epilogue(TransactionMode::None);
  Program p = std::move(b).build(nullptr, nullptr, false);
  std::vector<Opcode> ops;
  for (const auto& e : p.instructions) ops.push_back(e.insn.opcode());
  EXPECT_EQ(ops, (std::vector<Opcode>{Opcode::Init, Opcode::Integer, Opcode::Null, Opcode::Null, Opcode::Halt,
                                      Opcode::Goto}));
  EXPECT_EQ(p.register_count, 5u);
}

TEST(BuilderTest, NestedBuilderHasNoPrologueOrEpilogue) {
  ProgramBuilder b;
  b.nesting_depth = 1;
  b.emit_insn(insn::Noop{});
  b.epilogue(TransactionMode::Write);
  Program p = std::move(b).build(nullptr, nullptr, false);
  ASSERT_EQ(p.instructions.size(), 1u);
  ProgramBuilder r;
  // Another database's schema version is raised from the one its write transaction reads (p5 2: add).
  r.emit_schema_reparse(2);
  ASSERT_EQ(r.offset(), 2u);
  EXPECT_EQ(r.insn_at(0).debug(), "SetCookie { db: 2, cookie: SchemaVersion, value: 1, p5: 2 }");
  EXPECT_EQ(r.insn_at(1).opcode(), Opcode::ParseSchema);
  r.emit_schema_reparse(0);
  EXPECT_EQ(r.insn_at(2).debug(), "SetCookie { db: 0, cookie: SchemaVersion, value: 1, p5: 0 }");
}

TEST(BuilderTest, MisuseIsAnInvariantFailure) {
  ProgramBuilder b;
  b.emit_prologue();
  const BranchOffset dangling = b.allocate_label();
  b.emit_insn(insn::Goto{.target_pc = dangling});
  EXPECT_THROW((void)std::move(b).build(nullptr, nullptr, false), meridra::common::InvariantError);

  ProgramBuilder c;
  auto t = std::make_shared<BTreeTable>();
  c.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t));
  EXPECT_THROW(c.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t)),
               meridra::common::InvariantError);
  EXPECT_THROW(c.resolve_cursor_id(CursorKey::table({2})), meridra::common::InvariantError);
  EXPECT_EQ(c.resolve_cursor_id(CursorKey::table({1})), 0u);
  EXPECT_THROW(c.emit_column(0, 0, 1), meridra::common::InvariantError);  // the table has no columns
}

TEST(BuilderTest, ColumnDefaultsFromLiterals) {
  using K = parser::Literal::Kind;
  struct Case {
    K kind;
    std::string text;
    std::optional<Value> expected;
  };
  const Case cases[] = {
      {K::String, "'12'", T("12")},      {K::String, "'it''s'", T("it's")}, {K::Numeric, "12", I(12)},
      {K::Numeric, "12.5", F(12.5)},     {K::Numeric, "1e2", F(100.0)},     {K::Null, "", N()},
      {K::Blob, "0aFf", B({0x0a, 0xff})}, {K::CurrentTime, "", std::nullopt},
  };
  for (const Case& c : cases) {
    auto t = std::make_shared<BTreeTable>();
    Column col;
    col.name = "c";
    col.default_expr = std::make_shared<const parser::Expr>(parser::Expr::literal(c.kind, c.text));
    t->columns.push_back(col);
    ProgramBuilder b;
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(t));
    b.emit_column(cur, 0, 1);
    const auto& def = b.insn_at(0).expect<insn::Column>().default_;
    SCOPED_TRACE(c.text);
    ASSERT_EQ(def.has_value(), c.expected.has_value());
    if (def) EXPECT_EQ(def->debug(), c.expected->debug());
  }
}

TEST(BuilderTest, DdlDatabaseNeedsAConnectionForTemp) {
  ProgramBuilder b;
  EXPECT_EQ(*b.resolve_ddl_database_id(std::nullopt, false), 0u);
  EXPECT_EQ(*b.resolve_ddl_database_id(std::string_view("main"), false), 0u);
  auto temp = b.resolve_ddl_database_id(std::nullopt, true);
  ASSERT_FALSE(temp.ok());
  EXPECT_EQ(temp.error().to_string(), "Parse error: temporary objects require a database connection");
  auto main_temp = b.resolve_ddl_database_id(std::string_view("main"), true);
  ASSERT_FALSE(main_temp.ok());
  EXPECT_EQ(main_temp.error().message(), "temporary table name must be unqualified");
  EXPECT_EQ(b.resolve_ddl_database_id(std::string_view("nowhere"), false).error().message(),
            "unknown database nowhere");
}

TEST(ParametersTest, IndexesFollowNamesAndNumbers) {
  Parameters p;
  EXPECT_EQ(*p.push(""), 1u);
  EXPECT_EQ(*p.push(":a"), 2u);
  EXPECT_EQ(*p.push("5"), 5u);
  EXPECT_EQ(*p.push(":a"), 2u);
  EXPECT_EQ(*p.push(""), 6u);
  EXPECT_EQ(*p.push("__param_1"), 1u);
  EXPECT_EQ(p.index_of(":a"), 2u);
  // A numbered parameter names one of the variables 1 to 32766: ?0 and larger numbers are the statement
  // writer's error; a planner-made name that cannot be read is an internal one.
  for (const char* n : {"0", "000", "32767", "99999999999999999999999"}) {
    EXPECT_EQ(p.push(n).error().to_string(), "Parse error: variable number must be between ?1 and ?32766") << n;
  }
  EXPECT_EQ(*p.push("32766"), 32766u);
  EXPECT_EQ(p.push("1x").error().message(), "failed to parse parameter index '1x': invalid digit found in string");
  EXPECT_EQ(p.push("__param_0").error().message(),
            "failed to parse parameter index '0': number would be zero for non-zero type");
}

// A name seen before while the list is full: the push reallocates the list the earlier entry lives in,
// and its index must have been read before (a read after it is a use of freed memory, which a build
// with the address sanitizer reports).
TEST(ParametersTest, RepeatedNameWhenTheListMustGrow) {
  for (int distinct = 1; distinct <= 8; ++distinct) {
    Parameters p;
    for (int i = 0; i < distinct; ++i) ASSERT_EQ(*p.push(":p" + std::to_string(i)), static_cast<std::size_t>(i + 1));
    p.list.shrink_to_fit();
    EXPECT_EQ(*p.push(":p0"), 1u);
    EXPECT_EQ(*p.push(":p" + std::to_string(distinct - 1)), static_cast<std::size_t>(distinct));
  }
}

}  // namespace
}  // namespace quorl::core::vdbe::testing
