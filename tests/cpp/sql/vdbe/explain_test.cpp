// The EXPLAIN line: column layout and padding, opcode names, operand rendering and comments.
#include "sql/core/vdbe/explain.hpp"
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// Shortens explain_instruction for the layout tests: no indentation, and address 0 and no caller
// comment unless given. The result is the complete padded line, so spaces count in the expected
// strings.
std::string line(const Program& p, const Insn& insn, std::uint32_t addr = 0,
                 std::optional<std::string_view> comment = std::nullopt) {
  return explain_instruction(p, addr, insn, "", comment);
}

TEST(ExplainTest, LineLayout) {
  Program p;
  EXPECT_EQ(line(p, insn::Add{.lhs = 1, .rhs = 2, .dest = 3}, 5),
            "5     Add                1     2     3                    0   r[3]=r[1]+r[2]");
  // A caller comment follows "; " even when the instruction has none.
  EXPECT_EQ(line(p, insn::Noop{}, 0, "x"),
            "0     Noop               0     0     0                    0   ; x");
  // Long opcode names push the following columns right.
  EXPECT_EQ(line(p, insn::ChangeCounterSnapshot{.reg = 1, .save = true}),
            "0     ChangeCounterSnapshot  1     1     0                    0   r[1..2]=changes(),last_insert_rowid()");
  // The indentation goes in front of the opcode and is taken out of its padding. Noop is followed
  // by 13 spaces here instead of 15, which keeps the operand columns aligned with those of
  // unindented lines.
  EXPECT_EQ(explain_instruction(p, 7, insn::Noop{}, "  ", std::nullopt),
            "7       Noop             0     0     0                    0   ");
}

TEST(ExplainTest, OperandsAndComments) {
  Program p;
  // explain_row returns the columns as separate fields, so these checks do not depend on padding.
  auto row = [&](const Insn& i) { return explain_row(p, 0, i); };
  EXPECT_EQ(row(insn::Null{.dest = 4, .dest_end = std::nullopt}).comment, "r[4]=NULL");
  // dest_end is inclusive: 4 to 6 means three registers, and the end itself is shown in p3.
  ExplainRow range = row(insn::Null{.dest = 4, .dest_end = 6});
  EXPECT_EQ(range.comment, "r[4..6]=NULL");
  EXPECT_EQ(range.p3, 6);
  EXPECT_EQ(row(insn::ResultRow{.start_reg = 5, .count = 1}).comment, "output=r[5]");
  // Here the instruction holds a count, so the last register is start + count - 1: 2 + 3 - 1 = 4.
  // A count of 1, as above, prints a single register without a range.
  EXPECT_EQ(row(insn::ResultRow{.start_reg = 2, .count = 3}).comment, "output=r[2..4]");
  ExplainRow f0 =
      row(insn::Function{.constant_mask = 0, .start_reg = 1, .dest = 4, .func = FuncCtx{Func(ScalarFunc::Random), 0}});
  EXPECT_EQ(f0.comment, "r[4]=func()");
  // The number in FuncCtx is the argument count. With 0 the name stands alone; with 2, as in the
  // next check, it is added in parentheses.
  EXPECT_EQ(f0.p4.display_text(), "random");
  EXPECT_EQ(
      row(insn::Function{.constant_mask = 1, .start_reg = 1, .dest = 4, .func = FuncCtx{Func(ScalarFunc::Like), 2}})
          .p4.display_text(),
      "like(2)");
  // The shown opcode depends on the action, so one instruction type appears under different names.
  EXPECT_EQ(row(insn::Savepoint{.op = SavepointAction::RollbackTo, .name = "a"}).opcode, "Rollback");
  EXPECT_EQ(row(insn::Savepoint{.op = SavepointAction::Release, .name = "a"}).opcode, "Release");
  EXPECT_EQ(row(insn::PageCount{.db = 0, .dest = 1}).opcode, "Pagecount");
  // A default BranchOffset has no address yet and is shown as the largest 32-bit signed integer.
  EXPECT_EQ(row(insn::Goto{.target_pc = BranchOffset()}).p2, 2147483647);
  // Wide values show their low 32 bits; the comment keeps the whole value.
  ExplainRow big = row(insn::Integer{.value = 5000000000, .dest = 1});
  // 5000000000 - 4294967296 = 705032704, the part that fits in the 32-bit column.
  EXPECT_EQ(big.p1, 705032704);
  EXPECT_EQ(big.comment, "r[1]=5000000000");
  ExplainRow real = row(insn::Real{.value = 1e20, .dest = 1});
  // The comment writes out all digits of a large real without an exponent.
  EXPECT_EQ(real.comment, "r[1]=100000000000000000000");
  // The decimal part is kept so that a whole real can be told from an integer.
  EXPECT_EQ(row(insn::Real{.value = 1.0, .dest = 1}).p4.display_text(), "1.0");
  // The text lists the number of keys and then one entry for each: a key without a collation shows
  // B, and a descending key gets a minus sign in front.
  EXPECT_EQ(row(insn::SorterOpen{.cursor_id = 0, .columns = 2, .order = {SortDirection::Asc, SortDirection::Desc},
                                 .collations = {std::nullopt, Collation::NoCase}})
                .p4.display_text(),
            "k(2,B,-NoCase)");
  EXPECT_EQ(row(insn::SorterOpen{.cursor_id = 0, .columns = 1, .order = {SortDirection::Asc}, .collations = {},
                                 .keep_reg = 4})
                .comment,
            "cursor=0 keep=r[4]");
  // key_reg 5 with key_count 2 covers registers 5 and 6; the end of the range is again inclusive.
  EXPECT_EQ(row(insn::SorterSkip{.cursor_id = 0, .key_reg = 5, .key_count = 2, .target_pc = BranchOffset::offset(9)})
                .comment,
            "if key=[5..6] is not kept goto 9");
  EXPECT_EQ(
      row(insn::Eq{.lhs = 1, .rhs = 2, .target_pc = BranchOffset::offset(9), .flags = {}, .collation = {}}).comment,
      "if r[1]==r[2] goto 9");
  EXPECT_EQ(row(insn::ZeroOrNull{.rg1 = 1, .rg2 = 2, .dest = 3}).comment,
            "((r[1]=NULL)|(r[2]=NULL)) ? r[3]=NULL : r[3]=0");
  // Each letter of the string belongs to one register, in order: D to register 1 and B to register
  // 2.
  EXPECT_EQ(row(insn::Affinity{.start_reg = 1, .count = 2, .affinities = "DB"}).comment, "r[1..2] = D, B");
  EXPECT_EQ(row(insn::IntegrityCk{.max_errors = 0, .roots = {2, 5}, .message_register = 1}).comment,
            "roots=[2, 5] message_register=1");
  EXPECT_EQ(row(insn::ParseSchema{.db = 0, .where_clause = std::nullopt}).comment, "NULL");
}

TEST(ExplainTest, CursorNames) {
  TestDb db;
  auto t = db.create_table("towns", {"name", "population"}, {});
  ProgramBuilder b = db.builder();
  const auto keyed = b.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t));
  // Cursor ids are given out in order from 0, so keyed is 0 and plain is 1. The expected labels
  // below rely on this.
  const auto plain = b.alloc_cursor_id(CursorType::sorter());
  b.emit_insn(insn::OpenRead{.cursor_id = keyed, .root_page = t->root_page, .db = 0});
  b.emit_column(keyed, 1, 1);
  // The table has two columns, so position 9 has no name and the comment falls back to the number.
  b.emit_insn(insn::Column{.cursor_id = keyed, .column = 9, .dest = 1, .default_ = {}});
  // A sorter has neither a table nor column names, so the comment uses the word sorter and the
  // column number.
  b.emit_insn(insn::Column{.cursor_id = plain, .column = 0, .dest = 1, .default_ = {}});
  b.emit_insn(insn::IdxRowId{.cursor_id = keyed, .dest = 1});
  // The finished program already has an instruction at index 0, so the ones emitted above start at
  // index 1.
  Program p = db.finish(std::move(b));
  EXPECT_EQ(explain_row(p, 1, p.instructions[1].insn).comment, "table=towns, root=" + std::to_string(t->root_page));
  EXPECT_EQ(explain_row(p, 2, p.instructions[2].insn).comment, "r[1]=towns.population");
  EXPECT_EQ(explain_row(p, 3, p.instructions[3].insn).comment, "r[1]=towns.column 9");
  EXPECT_EQ(explain_row(p, 4, p.instructions[4].insn).comment, "r[1]=sorter.column 0");
  EXPECT_EQ(explain_row(p, 5, p.instructions[5].insn).comment, "r[1]=cursor 0 for table towns.rowid");
  // Without a key or a table the label is just the cursor number.
  EXPECT_EQ(explain_cursor_label(p, plain), "cursor 1");
}

}  // namespace
}  // namespace quorl::core::vdbe::testing
