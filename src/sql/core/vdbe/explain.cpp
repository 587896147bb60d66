/*
 * Renders bytecode instructions as the rows and text lines that EXPLAIN prints, without running
 * them. explain_row fills in the address and opcode name, then visits the instruction with
 * Explainer, whose matching overload writes the operand columns and the comment.
 * explain_instruction lays that row out as one padded line, after explain_comment has joined on
 * the caller's remark. Names of tables, indexes and columns are looked up through the program's
 * cursor_kinds, so a cursor id outside that list throws instead of printing a wrong name.
 */
#include "sql/core/vdbe/explain.hpp"

#include "common/invariant.hpp"
#include "common/numbers.hpp"
#include "common/utf8.hpp"

namespace quorl::core::vdbe {

using meridra::common::InvariantError;

namespace {

std::string str(std::size_t v) { return std::to_string(v); }

// The low 32 bits as a signed number: what the p1..p3 columns show.
std::int32_t low32(std::uint64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// Keeps the sign of small negatives and drops the high half of large values: -1 stays -1, while
// 4294967301 (2^32 + 5) shows as 5.
std::int32_t low32s(std::int64_t v) { return low32(static_cast<std::uint64_t>(v)); }

// A label shows its raw number just as a resolved offset does. A placeholder has no number yet, so
// it shows as the largest signed 32-bit value, which low32 leaves positive.
std::uint32_t target(const BranchOffset& b) {
  switch (b.kind()) {
    case BranchOffset::Kind::Offset:
    case BranchOffset::Kind::Label: return b.raw();
    case BranchOffset::Kind::Placeholder: break;
  }
  return 2147483647u;
}
// The column form is signed and the text form below is unsigned. They agree up to 2147483647, the
// value a placeholder gets.
std::int32_t p_target(const BranchOffset& b) { return low32(target(b)); }
std::string s_target(const BranchOffset& b) { return std::to_string(target(b)); }

const char* bool_text(bool b) { return b ? "true" : "false"; }

// The cursor lookups in this file go through here, so a bad id is caught before the vector is
// indexed.
const CursorKind& cursor_entry(const Program& p, std::size_t id) {
  if (id >= p.cursor_kinds.size()) throw InvariantError("cursor id " + str(id) + " out of bounds");
  return p.cursor_kinds[id];
}

// An entry without a key has neither word, and callers then get an empty string in their comment.
// With a key, the presence of an index decides between the two.
std::string kind_word(const Program& p, std::size_t id) {
  const CursorKind& k = cursor_entry(p, id);
  if (!k.key) return "";
  return k.key->index ? "index" : "table";
}

// A column can lack a name or have an empty one. Either way its zero-based position is shown, such
// as "column 2".
std::string column_or_number(const std::optional<std::string>& name, std::size_t column) {
  return name && !name->empty() ? *name : "column " + str(column);
}

// The column name a Column comment shows.
std::string column_name(const Program& p, std::size_t id, std::size_t column) {
  const CursorType& t = cursor_entry(p, id).type;
  switch (t.kind) {
    case CursorType::Kind::BTreeTable:
      // A missing table or a column past its list falls back to the number here. The index, pseudo
      // and virtual table cases throw instead, so a Column instruction must match their
      // definitions.
      if (t.table && column < t.table->columns.size()) return column_or_number(t.table->columns[column].name, column);
      return "column " + str(column);
    case CursorType::Kind::BTreeIndex:
      // For an index on two columns, column 2 is "rowid" if the index has one and throws if not;
      // column 3 throws in both cases.
      if (!t.index || column >= t.index->columns.size()) {
        // The entry's trailing row id lies past the index columns.
        if (t.index && t.index->has_rowid && column == t.index->columns.size()) return "rowid";
        throw InvariantError("Column beyond the index's columns");
      }
      return column_or_number(t.index->columns[column].name, column);
    case CursorType::Kind::Pseudo:
      if (!t.pseudo || column >= t.pseudo->columns.size()) throw InvariantError("Column beyond the pseudo table");
      return column_or_number(t.pseudo->columns[column].name, column);
    case CursorType::Kind::VirtualTable:
      if (!t.virtual_table || column >= t.virtual_table->columns.size()) {
        throw InvariantError("Column beyond the virtual table's columns");
      }
      return column_or_number(t.virtual_table->columns[column].name, column);
    // A sorter has no column definitions to consult, so it ends at the numbered form below.
    case CursorType::Kind::Sorter: break;
  }
  return "column " + str(column);
}

// Bytes that are not valid UTF-8 are replaced, which keeps the comment printable. The Blob row
// carries the exact bytes in p4.
std::string blob_text(const Bytes& b) {
  return meridra::common::to_utf8_lossy(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Visitor with one overload per instruction type. There is no catch-all, so a new instruction type
// needs its own overload for the std::visit in explain_row to compile. Each overload calls set,
// directly or through a template below, and writes p4, p5 or the opcode only where the instruction
// has something for them; otherwise those keep what the row held before the visit.
class Explainer {
 public:
  Explainer(const Program& p, ExplainRow& r) : p_(p), r_(r) {}

  void operator()(const insn::Init& i) { set(0, p_target(i.target_pc), 0, "Start at " + s_target(i.target_pc)); }
  // p3 is the last register of the range, or 0 when a single register is cleared. The
  // single-register text is built either way and the helper picks between it and the range.
  void operator()(const insn::Null& i) {
    set(0, low32(i.dest), i.dest_end ? low32(*i.dest_end) : 0,
        explain_null_range_comment(i.dest_end, i.dest, "r[" + str(i.dest) + "]=NULL"));
  }
  // Clears registers like Null and shares its text, but the range sits in p1 and p2 instead of p2
  // and p3.
  void operator()(const insn::BeginSubrtn& i) {
    set(low32(i.dest), i.dest_end ? low32(*i.dest_end) : 0, 0,
        explain_null_range_comment(i.dest_end, i.dest, "r[" + str(i.dest) + "]=NULL"));
  }
  void operator()(const insn::NullRow& i) {
    set(low32(i.cursor_id), 0, 0, "Set cursor " + str(i.cursor_id) + " to a (pseudo) NULL row");
  }
  void operator()(const insn::Add& i) { binary(i, "+"); }
  void operator()(const insn::Subtract& i) { binary(i, "-"); }
  void operator()(const insn::Multiply& i) { binary(i, "*"); }
  void operator()(const insn::Divide& i) { binary(i, "/"); }
  void operator()(const insn::Remainder& i) { binary(i, "%"); }
  void operator()(const insn::BitAnd& i) { binary(i, "&"); }
  void operator()(const insn::BitOr& i) { binary(i, "|"); }
  // Register ranges are printed with both ends included: start 3 and count 2 give r[3..4], hence
  // the - 1.
  void operator()(const insn::Compare& i) {
    set(low32(i.start_reg_a), low32(i.start_reg_b), low32(i.count),
        "r[" + str(i.start_reg_a) + ".." + str(i.start_reg_a + i.count - 1) + "]==r[" + str(i.start_reg_b) + ".." +
            str(i.start_reg_b + i.count - 1) + "]");
    // Without an explicit collation the key description names the binary one.
    r_.p4 = Value::text("k(" + str(i.count) + ", " + collation_name(i.collation.value_or(Collation::Binary)) + ")");
  }
  void operator()(const insn::BitNot& i) {
    set(low32(i.reg), low32(i.dest), 0, "r[" + str(i.dest) + "]=~r[" + str(i.reg) + "]");
  }
  // Three consecutive registers from dest on are shown as the result, so dest 4 prints r[4...6].
  void operator()(const insn::Checkpoint& i) {
    set(low32(i.database), low32(i.dest), 0,
        "r[" + str(i.dest) + "..." + str(i.dest + 2) + "]=checkpoint(" + checkpoint_mode_name(i.checkpoint_mode) + ")");
  }
  // The three operands are jump addresses for less, equal and greater, in that order; no register
  // is named.
  void operator()(const insn::Jump& i) {
    set(p_target(i.target_pc_lt), p_target(i.target_pc_eq), p_target(i.target_pc_gt), "");
  }
  // For source 2, destination 7 and count 3 the text is r[7..9]=r[2..4].
  void operator()(const insn::Move& i) {
    set(low32(i.source_reg), low32(i.dest_reg), low32(i.count),
        "r[" + str(i.dest_reg) + ".." + str(i.dest_reg + i.count - 1) + "]=r[" + str(i.source_reg) + ".." +
            str(i.source_reg + i.count - 1) + "]");
  }
  void operator()(const insn::IfPos& i) {
    set(low32(i.reg), p_target(i.target_pc), 0,
        "r[" + str(i.reg) + "]>0 -> r[" + str(i.reg) + "]-=" + str(i.decrement_by) + ", goto " + s_target(i.target_pc));
  }
  void operator()(const insn::NotNull& i) {
    set(low32(i.reg), p_target(i.target_pc), 0, "r[" + str(i.reg) + "]!=NULL -> goto " + s_target(i.target_pc));
  }
  void operator()(const insn::Eq& i) { comparison(i, "=="); }
  void operator()(const insn::Ne& i) { comparison(i, "!="); }
  void operator()(const insn::Lt& i) { comparison(i, "<"); }
  void operator()(const insn::Le& i) { comparison(i, "<="); }
  void operator()(const insn::Gt& i) { comparison(i, ">"); }
  void operator()(const insn::Ge& i) { comparison(i, ">="); }
  // p3 tells whether a NULL in the register takes the jump. The text leaves this out, so the
  // column is the place to look.
  void operator()(const insn::If& i) {
    set(low32(i.reg), p_target(i.target_pc), i.jump_if_null,
        "if r[" + str(i.reg) + "] goto " + s_target(i.target_pc));
  }
  void operator()(const insn::IfNot& i) {
    set(low32(i.reg), p_target(i.target_pc), i.jump_if_null,
        "if !r[" + str(i.reg) + "] goto " + s_target(i.target_pc));
  }
  // The text has the form "table=users, root=2". The cursor must already be listed in the program,
  // since its kind and name come from there.
  void operator()(const insn::OpenRead& i) {
    set(low32(i.cursor_id), low32(i.root_page), low32(i.db),
        kind_word(p_, i.cursor_id) + "=" + explain_cursor_name(p_, i.cursor_id) + ", root=" + str(i.root_page));
  }
  void operator()(const insn::VOpen& i) {
    set(low32(i.cursor_id), 0, 0, kind_word(p_, i.cursor_id) + " " + explain_cursor_name(p_, i.cursor_id));
  }
  // Both numbers are registers, not names: op_vcreate reads the table and module names from them
  // at run time. A missing argument register shows as 0.
  void operator()(const insn::VCreate& i) {
    set(low32(i.table_name), low32(i.module_name), i.args_reg ? low32(*i.args_reg) : 0,
        "table=" + str(i.table_name) + ", module=" + str(i.module_name));
  }
  void operator()(const insn::VFilter& i) {
    set(low32(i.cursor_id), p_target(i.pc_if_empty), low32(i.arg_count), "");
  }
  void operator()(const insn::VColumn& i) { set(low32(i.cursor_id), low32(i.column), low32(i.dest), ""); }
  // The whole argument range is printed, including the two rowids in front. With start 5 and 4
  // arguments it reads r[5..8].
  void operator()(const insn::VUpdate& i) {
    set(low32(i.cursor_id), low32(i.arg_count), low32(i.start_reg),
        "args=r[" + str(i.start_reg) + ".." + str(i.start_reg + i.arg_count - 1) + "]");
    // The conflict action has no room in p1 to p3, which hold the cursor, the count and the first
    // register.
    r_.p5 = i.conflict_action;
  }
  void operator()(const insn::VNext& i) { set(low32(i.cursor_id), p_target(i.pc_if_next), 0, ""); }
  // The table name is part of the instruction rather than held in a register, so it can be shown
  // in p4.
  void operator()(const insn::VDestroy& i) {
    set(low32(i.db), 0, 0, "");
    r_.p4 = Value::text(i.table_name);
  }
  void operator()(const insn::OpenPseudo& i) {
    set(low32(i.cursor_id), low32(i.content_reg), low32(i.num_fields),
        str(i.num_fields) + " columns in r[" + str(i.content_reg) + "]");
  }
  void operator()(const insn::Rewind& i) {
    set(low32(i.cursor_id), p_target(i.pc_if_empty), 0,
        "Rewind " + kind_word(p_, i.cursor_id) + " " + explain_cursor_name(p_, i.cursor_id));
  }
  void operator()(const insn::Last& i) { set(low32(i.cursor_id), p_target(i.pc_if_empty), 0, ""); }
  // Resolving the column name may throw for a column the cursor's definition does not have; see
  // column_name.
  void operator()(const insn::Column& i) {
    set(low32(i.cursor_id), low32(i.column), low32(i.dest),
        "r[" + str(i.dest) + "]=" + explain_cursor_name(p_, i.cursor_id) + "." +
            column_name(p_, i.cursor_id, i.column));
    // p4 is left alone when there is no default, so a row that does show one stands out from a
    // plain read.
    if (i.default_) r_.p4 = *i.default_;
  }
  void operator()(const insn::TypeCheck& i) {
    set(low32(i.start_reg), low32(i.count), i.check_generated, "");
  }
  // The index name is added only for records built for an index, as in "r[9]=mkrec(r[4..6]); for
  // idx".
  void operator()(const insn::MakeRecord& i) {
    set(low32(i.start_reg), low32(i.count), low32(i.dest_reg),
        "r[" + str(i.dest_reg) + "]=mkrec(r[" + str(i.start_reg) + ".." + str(i.start_reg + i.count - 1) + "])" +
            (i.index_name ? "; for " + *i.index_name : std::string()));
  }
  // A single column is printed as one register instead of a range with equal ends.
  void operator()(const insn::ResultRow& i) {
    set(low32(i.start_reg), low32(i.count), 0,
        i.count == 1 ? "output=r[" + str(i.start_reg) + "]"
                     : "output=r[" + str(i.start_reg) + ".." + str(i.start_reg + i.count - 1) + "]");
  }
  void operator()(const insn::Next& i) { set(low32(i.cursor_id), p_target(i.pc_if_next), 0, ""); }
  void operator()(const insn::Prev& i) { set(low32(i.cursor_id), p_target(i.pc_if_prev), 0, ""); }
  void operator()(const insn::Halt& i) {
    set(low32(i.err_code), 0, 0, "");
    r_.p4 = Value::text(i.description);
  }
  void operator()(const insn::HaltIfNull& i) {
    set(low32(i.err_code), 0, low32(i.target_reg), "");
    r_.p4 = Value::text(i.description);
  }
  void operator()(const insn::Transaction& i) {
    set(0, i.write, 0, std::string("write=") + bool_text(i.write));
  }
  void operator()(const insn::AutoCommit& i) {
    set(i.auto_commit, i.rollback, 0,
        std::string("auto_commit=") + bool_text(i.auto_commit) + ", rollback=" + bool_text(i.rollback));
  }
  void operator()(const insn::Goto& i) { set(0, p_target(i.target_pc), 0, ""); }
  void operator()(const insn::Gosub& i) { set(low32(i.return_reg), p_target(i.target_pc), 0, ""); }
  void operator()(const insn::Return& i) { set(low32(i.return_reg), 0, i.can_fallthrough, ""); }
  // p1 can hold only the low 32 bits, while the text has the full value: 4294967296 shows p1 as 0
  // and the comment still ends in =4294967296.
  void operator()(const insn::Integer& i) {
    set(low32s(i.value), low32(i.dest), 0, "r[" + str(i.dest) + "]=" + std::to_string(i.value));
  }
  // A real does not fit an integer operand, so p1 stays 0 and the value itself goes to p4.
  void operator()(const insn::Real& i) {
    set(0, low32(i.dest), 0, "r[" + str(i.dest) + "]=" + meridra::common::format_shortest(i.value));
    r_.p4 = Value::real(i.value);
  }
  void operator()(const insn::RealAffinity& i) { set(low32(i.register_), 0, 0, ""); }
  void operator()(const insn::String8& i) {
    set(0, low32(i.dest), 0, "r[" + str(i.dest) + "]='" + i.value + "'");
    r_.p4 = Value::text(i.value);
  }
  void operator()(const insn::Blob& i) {
    set(0, low32(i.dest), 0, "r[" + str(i.dest) + "]=" + blob_text(i.value) + " (len=" + str(i.value.size()) + ")");
    r_.p4 = Value::blob(i.value);
  }
  void operator()(const insn::RowId& i) {
    set(low32(i.cursor_id), low32(i.dest), 0,
        "r[" + str(i.dest) + "]=" + explain_cursor_name(p_, i.cursor_id) + ".rowid");
  }
  // Uses the longer label, which gives the cursor number and whether it is on a table or an index,
  // where RowId prints just the name.
  void operator()(const insn::IdxRowId& i) {
    set(low32(i.cursor_id), low32(i.dest), 0,
        "r[" + str(i.dest) + "]=" + explain_cursor_label(p_, i.cursor_id) + ".rowid");
  }
  // The jump address is in p3 here, since p2 holds the register with the wanted rowid. The jump is
  // taken when no such row is found.
  void operator()(const insn::SeekRowid& i) {
    set(low32(i.cursor_id), low32(i.src_reg), p_target(i.target_pc),
        "if (r[" + str(i.src_reg) + "]!=" + explain_cursor_label(p_, i.cursor_id) + ".rowid) goto " +
            s_target(i.target_pc));
  }
  void operator()(const insn::SeekEnd& i) { set(low32(i.cursor_id), 0, 0, ""); }
  void operator()(const insn::DeferredSeek& i) { set(low32(i.index_cursor_id), low32(i.table_cursor_id), 0, ""); }
  // The seeks and the index comparisons below share one layout; only the opcode name tells which
  // bound applies.
  void operator()(const insn::SeekGE& i) { key_range(i); }
  void operator()(const insn::SeekGT& i) { key_range(i); }
  void operator()(const insn::SeekLE& i) { key_range(i); }
  void operator()(const insn::SeekLT& i) { key_range(i); }
  void operator()(const insn::IdxGE& i) { key_range(i); }
  void operator()(const insn::IdxGT& i) { key_range(i); }
  void operator()(const insn::IdxLE& i) { key_range(i); }
  void operator()(const insn::IdxLT& i) { key_range(i); }
  // The insert flags are shown as their raw bits in p5.
  void operator()(const insn::IdxInsert& i) {
    set(low32(i.cursor_id), low32(i.record_reg), 0, "key=r[" + str(i.record_reg) + "]");
    r_.p5 = i.flags.bits;
  }
  void operator()(const insn::DecrJumpZero& i) {
    set(low32(i.reg), p_target(i.target_pc), 0, "if (--r[" + str(i.reg) + "]==0) goto " + s_target(i.target_pc));
  }
  // p1 is 0; the argument register and the accumulator take p2 and p3, and the aggregate's name
  // goes to p4.
  void operator()(const insn::AggStep& i) {
    set(0, low32(i.col), low32(i.acc_reg), "accum=r[" + str(i.acc_reg) + "] step(r[" + str(i.col) + "])");
    r_.p4 = Value::text(agg_name(i.func));
  }
  void operator()(const insn::AggFinal& i) {
    set(0, low32(i.register_), 0, "accum=r[" + str(i.register_) + "]");
    r_.p4 = Value::text(agg_name(i.func));
  }
  // p3 is 0 when no keep register is set, so the "keep=" part of the text is what tells that apart
  // from register 0.
  void operator()(const insn::SorterOpen& i) {
    set(low32(i.cursor_id), low32(i.columns), i.keep_reg ? low32(*i.keep_reg) : 0,
        "cursor=" + str(i.cursor_id) + (i.keep_reg ? " keep=r[" + str(*i.keep_reg) + "]" : ""));
    std::string keys;
    // Adds one entry per sort key, with a minus for descending and "B" where no collation is
    // given. Two such keys, the second descending, give k(2,B,-B). The loop stops at the shorter
    // list, which keeps both lookups in range.
    for (std::size_t k = 0; k < std::min(i.order.size(), i.collations.size()); ++k) {
      keys += ',';
      if (i.order[k] == SortDirection::Desc) keys += '-';
      keys += i.collations[k] ? collation_name(*i.collations[k]) : "B";
    }
    r_.p4 = Value::text("k(" + str(i.order.size()) + keys + ")");
  }
  void operator()(const insn::SorterInsert& i) {
    set(low32(i.cursor_id), low32(i.record_reg), 0, "key=r[" + str(i.record_reg) + "]");
    r_.p4 = Value::integer(0);
  }
  // The printed key range includes both ends: key_reg 6 with 2 keys gives [6..7].
  void operator()(const insn::SorterSkip& i) {
    set(low32(i.cursor_id), p_target(i.target_pc), low32(i.key_reg),
        "if key=[" + str(i.key_reg) + ".." + str(i.key_reg + i.key_count - 1) + "] is not kept goto " +
            s_target(i.target_pc));
  }
  void operator()(const insn::SorterSort& i) { set(low32(i.cursor_id), p_target(i.pc_if_empty), 0, ""); }
  void operator()(const insn::SorterData& i) {
    set(low32(i.cursor_id), low32(i.dest_reg), low32(i.pseudo_cursor), "r[" + str(i.dest_reg) + "]=data");
  }
  void operator()(const insn::SorterNext& i) { set(low32(i.cursor_id), p_target(i.pc_if_next), 0, ""); }
  void operator()(const insn::Function& i) {
    // The argument list depends on the count: none gives func(), one gives a single register and
    // more give a range. With dest 5, start 2 and three arguments the text is r[5]=func(r[2..4]).
    const std::uint64_t n = i.func.arg_count;
    std::string comment = "r[" + str(i.dest) + "]=func(";
    if (n == 1) comment += "r[" + str(i.start_reg) + "]";
    else if (n > 1) comment += "r[" + str(i.start_reg) + ".." + str(i.start_reg + n - 1) + "]";
    set(i.constant_mask, low32(i.start_reg), low32(i.dest), comment + ")");
    // scalar() yields null for functions that are not scalar ones, hence the test before kind().
    // LIKE is shown with its argument count, such as like(2), and the others by their SQL name.
    const ScalarFunc* scalar = i.func.func.scalar();
    const bool like = scalar && scalar->kind() == ScalarFunc::Like;
    r_.p4 = Value::text(like ? "like(" + std::to_string(n) + ")" : i.func.func.sql_name());
  }
  // Both p2 and p3 are code addresses: where to go on after the definition, and where the
  // coroutine's body starts.
  void operator()(const insn::InitCoroutine& i) {
    set(low32(i.yield_reg), p_target(i.jump_on_definition), p_target(i.start_offset), "");
  }
  void operator()(const insn::EndCoroutine& i) { set(low32(i.yield_reg), 0, 0, ""); }
  void operator()(const insn::Yield& i) { set(low32(i.yield_reg), p_target(i.end_offset), 0, ""); }
  // Key and record are separate registers: p2 is the data and p3 the integer key. The flag bits go
  // to p5.
  void operator()(const insn::Insert& i) {
    set(low32(i.cursor), low32(i.record_reg), low32(i.key_reg),
        "intkey=r[" + str(i.key_reg) + "] data=r[" + str(i.record_reg) + "]");
    r_.p4 = Value::text(i.table_name);
    r_.p5 = i.flag.bits;
  }
  // Unlike Integer, the value is kept whole in p4 and p1 stays 0, so no column shows a cut-off
  // number.
  void operator()(const insn::Int64& i) {
    set(0, low32(i.out_reg), 0, "r[" + str(i.out_reg) + "]=" + std::to_string(i.value));
    r_.p4 = Value::integer(i.value);
  }
  void operator()(const insn::Delete& i) { set(low32(i.cursor_id), 0, 0, ""); }
  void operator()(const insn::IdxDelete& i) { set(low32(i.cursor_id), low32(i.start_reg), low32(i.num_regs), ""); }
  void operator()(const insn::NewRowid& i) {
    set(low32(i.cursor), low32(i.rowid_reg), low32(i.prev_largest_reg), "r[" + str(i.rowid_reg) + "]=rowid");
  }
  void operator()(const insn::MustBeInt& i) { set(low32(i.reg), 0, 0, ""); }
  void operator()(const insn::SoftNull& i) { set(low32(i.reg), 0, 0, ""); }
  void operator()(const insn::NoConflict& i) {
    // With no register count the key is the one register; otherwise it is an inclusive range. The
    // same text serves as comment and as p4.
    std::string key = i.num_regs > 0 ? "key=r[" + str(i.record_reg) + ".." + str(i.record_reg + i.num_regs - 1) + "]"
                                     : "key=r[" + str(i.record_reg) + "]";
    set(low32(i.cursor_id), p_target(i.target_pc), low32(i.record_reg), key);
    r_.p4 = Value::text(key);
  }
  void operator()(const insn::NotExists& i) {
    set(low32(i.cursor), p_target(i.target_pc), low32(i.rowid_reg), "");
  }
  // By this text, limit 10 with offset 5 gives 15, limit 10 with offset -3 gives 10, and a limit
  // that is not positive gives -1. The combined register is in p2, between its two inputs.
  void operator()(const insn::OffsetLimit& i) {
    set(low32(i.limit_reg), low32(i.combined_reg), low32(i.offset_reg),
        "if r[" + str(i.limit_reg) + "]>0 then r[" + str(i.combined_reg) + "]=r[" + str(i.limit_reg) + "]+max(0,r[" +
            str(i.offset_reg) + "]) else r[" + str(i.combined_reg) + "]=(-1)");
  }
  // The table or index name comes from the instruction itself, so unlike OpenRead this does not
  // look the cursor up.
  void operator()(const insn::OpenWrite& i) {
    set(low32(i.cursor_id), low32(i.root_page.value), low32(i.db), "root=" + str(i.root_page.value) + "; " + i.name);
  }
  // The text names the first pair of registers; the amount is in p3.
  void operator()(const insn::Copy& i) {
    set(low32(i.src_reg), low32(i.dst_reg), low32(i.amount), "r[" + str(i.dst_reg) + "]=r[" + str(i.src_reg) + "]");
  }
  void operator()(const insn::CreateBtree& i) {
    set(low32(i.db), low32(i.root), i.flags.bits,
        "r[" + str(i.root) + "]=root iDb=" + str(i.db) + " flags=" + std::to_string(i.flags.bits));
  }
  void operator()(const insn::Destroy& i) {
    set(low32(i.root), low32(i.former_root_reg), low32(i.is_temp),
        "root iDb=" + str(i.root) + " former_root=" + str(i.former_root_reg) + " is_temp=" + str(i.is_temp));
  }
  void operator()(const insn::DropTable& i) {
    set(low32(i.db), 0, 0, "DROP TABLE " + i.table_name);
    r_.p4 = Value::text(i.table_name);
  }
  void operator()(const insn::DropTrigger& i) {
    set(low32(i.db), 0, 0, "DROP TRIGGER " + i.trigger_name);
    r_.p4 = Value::text(i.trigger_name);
  }
  void operator()(const insn::DropTriggersForTable& i) {
    set(low32(i.db), 0, 0, "drop triggers of " + i.table_name);
    r_.p4 = Value::text(i.table_name);
  }
  // Two neighbouring registers hold the change counter and the last insert rowid. The save flag
  // gives the direction: set, the registers receive the counters; clear, the counters are put back
  // from them.
  void operator()(const insn::ChangeCounterSnapshot& i) {
    const std::string regs = "r[" + str(i.reg) + ".." + str(i.reg + 1) + "]";
    set(low32(i.reg), i.save, 0,
        i.save ? regs + "=changes(),last_insert_rowid()" : "changes(),last_insert_rowid()=" + regs);
  }
  void operator()(const insn::DropIndex& i) {
    // The index pointer may be null, in which case the name is empty in both the text and p4.
    const std::string name = i.index ? i.index->name : std::string();
    set(0, 0, 0, "DROP INDEX " + name);
    r_.p4 = Value::text(name);
  }
  void operator()(const insn::Close& i) { set(low32(i.cursor_id), 0, 0, ""); }
  void operator()(const insn::IsNull& i) {
    set(low32(i.reg), p_target(i.target_pc), 0, "if (r[" + str(i.reg) + "]==NULL) goto " + s_target(i.target_pc));
  }
  void operator()(const insn::ParseSchema& i) {
    // A missing clause is written as the word NULL, and p4 is then that text, not a null value.
    const std::string clause = i.where_clause.value_or("NULL");
    set(low32(i.db), 0, 0, clause);
    r_.p4 = Value::text(clause);
  }
  void operator()(const insn::Attach& i) {
    set(low32(i.path_reg), low32(i.alias_reg), 0,
        "ATTACH r[" + str(i.path_reg) + "] AS r[" + str(i.alias_reg) + "]");
  }
  void operator()(const insn::Detach& i) { set(low32(i.alias_reg), 0, 0, "DETACH r[" + str(i.alias_reg) + "]"); }
  void operator()(const insn::ShiftRight& i) { shift(i, ">>"); }
  void operator()(const insn::ShiftLeft& i) { shift(i, "<<"); }
  void operator()(const insn::Variable& i) {
    set(low32(i.index), low32(i.dest), 0, "r[" + str(i.dest) + "]=parameter(" + str(i.index) + ")");
  }
  // The destination is p2, between the two tested registers. It becomes NULL if either of them is
  // NULL and 0 otherwise.
  void operator()(const insn::ZeroOrNull& i) {
    set(low32(i.rg1), low32(i.dest), low32(i.rg2),
        "((r[" + str(i.rg1) + "]=NULL)|(r[" + str(i.rg2) + "]=NULL)) ? r[" + str(i.dest) + "]=NULL : r[" +
            str(i.dest) + "]=0");
  }
  void operator()(const insn::Not& i) {
    set(low32(i.reg), low32(i.dest), 0, "r[" + str(i.dest) + "]=!r[" + str(i.reg) + "]");
  }
  // p1 is the right operand and p2 the left, as in And, Or and the shifts but opposite to the
  // arithmetic instructions. The text still reads left to right.
  void operator()(const insn::Concat& i) {
    set(low32(i.rhs), low32(i.lhs), low32(i.dest),
        "r[" + str(i.dest) + "]=r[" + str(i.lhs) + "] + r[" + str(i.rhs) + "]");
  }
  void operator()(const insn::And& i) {
    set(low32(i.rhs), low32(i.lhs), low32(i.dest),
        "r[" + str(i.dest) + "]=(r[" + str(i.lhs) + "] && r[" + str(i.rhs) + "])");
  }
  void operator()(const insn::Or& i) {
    set(low32(i.rhs), low32(i.lhs), low32(i.dest),
        "r[" + str(i.dest) + "]=(r[" + str(i.lhs) + "] || r[" + str(i.rhs) + "])");
  }
  void operator()(const insn::Noop&) { set(0, 0, 0, ""); }
  void operator()(const insn::PageCount& i) {
    // Replaces the name explain_row has already stored, so the opcode has to be set before the
    // visit.
    r_.opcode = "Pagecount";
    set(low32(i.db), low32(i.dest), 0, "");
  }
  void operator()(const insn::ReadCookie& i) {
    set(low32(i.db), low32(i.dest), static_cast<std::int32_t>(i.cookie), "");
  }
  void operator()(const insn::SetCookie& i) {
    set(low32(i.db), static_cast<std::int32_t>(i.cookie), i.value, "");
    r_.p5 = i.p5;
  }
  void operator()(const insn::OpenEphemeral& i) {
    set(low32(i.cursor_id), i.is_table, 0,
        "cursor=" + str(i.cursor_id) + " is_table=" + bool_text(i.is_table));
  }
  void operator()(const insn::OpenAutoindex& i) { set(low32(i.cursor_id), 0, 0, "cursor=" + str(i.cursor_id)); }
  // The jump address is in p1, not in p2 as for most jumps.
  void operator()(const insn::Once& i) {
    set(p_target(i.target_pc_when_reentered), 0, 0, "goto " + s_target(i.target_pc_when_reentered));
  }
  void operator()(const insn::OnceUnchanged& i) {
    std::string trees;
    // Each tree is written as database.root after a space, so trees (0, 5) and (1, 2) give "unless
    // written: 0.5 1.2".
    for (const TreeRoot& tree : i.trees) trees += " " + str(tree.db) + "." + str(tree.root_page);
    set(p_target(i.target_pc_when_reentered), 0, 0,
        "goto " + s_target(i.target_pc_when_reentered) + " unless written:" + trees);
  }
  // The range is half open: a Once at the end address itself is not reset.
  void operator()(const insn::ResetOnce& i) {
    set(p_target(i.first), p_target(i.end), 0,
        "Once at [" + s_target(i.first) + ", " + s_target(i.end) + ") runs again");
  }
  // Found and NotFound differ only by the word put before "found"; their operands are laid out
  // alike.
  void operator()(const insn::Found& i) { found(i, ""); }
  void operator()(const insn::NotFound& i) { found(i, "not "); }
  void operator()(const insn::Affinity& i) {
    std::string letters;
    for (std::size_t k = 0; k < i.affinities.size(); ++k) {
      if (k) letters += ", ";
      letters += i.affinities[k];
    }
    set(low32(i.start_reg), low32(i.count), 0,
        "r[" + str(i.start_reg) + ".." + str(i.start_reg + i.count - 1) + "] = " + letters);
  }
  void operator()(const insn::Count& i) { set(low32(i.cursor_id), low32(i.target_reg), i.exact, ""); }
  // The two result registers have no operand column left, so they appear only in the text: dest 8
  // gives r[8..9].
  void operator()(const insn::RangeEstimate& i) {
    set(low32(i.cursor_id), low32(i.start_reg), low32(i.num_regs),
        "r[" + str(i.dest) + ".." + str(i.dest + 1) + "]=entries to the range's end, and of the index");
  }
  // p2 has room for one root, the first, or 0 for an empty list. The text lists them all, and p3
  // tells whether freeing the trees may move others.
  void operator()(const insn::RequireTreeUnread& i) {
    std::string roots;
    for (std::size_t k = 0; k < i.roots.size(); ++k) roots += (k ? ", " : "") + str(i.roots[k]);
    set(low32(i.db), i.roots.empty() ? 0 : low32(i.roots.front()), i.freed ? 1 : 0,
        "no other statement reads tree " + roots + (i.freed ? " nor one their freeing moves" : ""));
  }
  void operator()(const insn::IdxStat& i) {
    set(low32(i.cursor_id), low32(i.num_cols), low32(i.dest), "r[" + str(i.dest) + "]=stat(" + str(i.cursor_id) + ")");
  }
  // The roots and the message register appear only in the comment; p1 is the limit on reported
  // errors.
  void operator()(const insn::IntegrityCk& i) {
    std::string roots = "[";
    for (std::size_t k = 0; k < i.roots.size(); ++k) {
      if (k) roots += ", ";
      roots += str(i.roots[k]);
    }
    set(low32(i.max_errors), 0, 0, "roots=" + roots + "] message_register=" + str(i.message_register));
  }
  void operator()(const insn::Savepoint& i) {
    // One instruction type covers three actions, so the opcode column shows the action instead of
    // the type's own name. Anything other than begin or release shows as Rollback.
    r_.opcode = i.op == SavepointAction::Begin     ? "Savepoint"
                : i.op == SavepointAction::Release ? "Release"
                                                   : "Rollback";
    set(0, 0, 0, "name=" + i.name);
  }

 private:
  // Replaces the three operands and the comment together. It leaves opcode, p4 and p5 alone, so an
  // overload may write those before or after calling it.
  void set(std::int32_t p1, std::int32_t p2, std::int32_t p3, std::string comment) {
    r_.p1 = p1, r_.p2 = p2, r_.p3 = p3;
    r_.comment = std::move(comment);
  }
  // Arithmetic and bit operations: left operand in p1, right in p2, result in p3.
  template <class T>
  void binary(const T& i, const char* op) {
    set(low32(i.lhs), low32(i.rhs), low32(i.dest),
        "r[" + str(i.dest) + "]=r[" + str(i.lhs) + "]" + op + "r[" + str(i.rhs) + "]");
  }
  // Kept apart from binary because the operands are swapped, with the shift count in p1 and the
  // shifted value in p2, and the text puts spaces around the operator.
  template <class T>
  void shift(const T& i, const char* op) {
    set(low32(i.rhs), low32(i.lhs), low32(i.dest),
        "r[" + str(i.dest) + "]=r[" + str(i.lhs) + "] " + op + " r[" + str(i.rhs) + "]");
  }
  // p3 is the jump address, not a result register, because a comparison branches and stores
  // nothing.
  template <class T>
  void comparison(const T& i, const char* op) {
    set(low32(i.lhs), low32(i.rhs), p_target(i.target_pc),
        "if r[" + str(i.lhs) + "]" + op + "r[" + str(i.rhs) + "] goto " + s_target(i.target_pc));
    // Without a collation p4 is set to empty text, while Compare falls back to the binary name.
    r_.p4 = Value::text(i.collation ? collation_name(*i.collation) : "");
  }
  // Start 4 with 2 registers gives key=[4..5]. The cursor's name is not looked up, so this works
  // without an entry for it in the program.
  template <class T>
  void key_range(const T& i) {
    set(low32(i.cursor_id), p_target(i.target_pc), low32(i.start_reg),
        "key=[" + str(i.start_reg) + ".." + str(i.start_reg + i.num_regs - 1) + "]");
  }
  // The negation is either empty or a word with its trailing space, so the two joined texts need
  // no separator.
  template <class T>
  void found(const T& i, const char* negation) {
    set(low32(i.cursor_id), p_target(i.target_pc), low32(i.record_reg),
        std::string("if ") + negation + "found goto " + s_target(i.target_pc));
  }
  static std::string agg_name(const AggFunc& f) { return f.as_str(); }

  const Program& p_;
  // The row belongs to explain_row and is written in place, so the explainer must not outlive that
  // call.
  ExplainRow& r_;
};

// Only ever adds spaces. Text already at the width or beyond is kept whole and moves the rest of
// the line to the right. The width is counted in bytes.
std::string pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

// dest_end is the last register, not one past it: dest 3 and end 5 give r[3..5]=NULL.
std::string explain_null_range_comment(std::optional<std::size_t> dest_end, std::size_t dest, std::string single) {
  if (!dest_end) return single;
  return "r[" + str(dest) + ".." + str(*dest_end) + "]=NULL";
}

// A cursor whose definition pointer is null gets an empty name instead of an error. Pseudo tables
// and sorters have no name of their own and get a fixed word.
std::string explain_cursor_name(const Program& program, std::size_t cursor_id) {
  const CursorType& t = cursor_entry(program, cursor_id).type;
  switch (t.kind) {
    case CursorType::Kind::BTreeTable: return t.table ? t.table->name : "";
    case CursorType::Kind::BTreeIndex: return t.index ? t.index->name : "";
    case CursorType::Kind::VirtualTable: return t.virtual_table ? t.virtual_table->name : "";
    case CursorType::Kind::Pseudo: return "pseudo";
    case CursorType::Kind::Sorter: return "sorter";
  }
  return "";
}

// Gives "cursor 3 for index idx" when the entry has a key, and just "cursor 3" when it has none,
// as there would be no kind word to print.
std::string explain_cursor_label(const Program& program, std::size_t cursor_id) {
  if (!cursor_entry(program, cursor_id).key) return "cursor " + str(cursor_id);
  return "cursor " + str(cursor_id) + " for " + kind_word(program, cursor_id) + " " +
         explain_cursor_name(program, cursor_id);
}

ExplainRow explain_row(const Program& program, std::uint32_t addr, const Insn& insn) {
  ExplainRow row;
  row.addr = addr;
  row.opcode = insn.name();
  // Comes after the opcode is stored, because the overloads for PageCount and Savepoint replace
  // it. The temporary explainer holds references to the program and this row, and both outlive the
  // call.
  std::visit(Explainer(program, row), insn.variant());
  return row;
}

// The caller's remark goes after the instruction's own text, so "r[1]=NULL" with the remark "init"
// becomes "r[1]=NULL; init".
std::string explain_comment(const ExplainRow& row, std::optional<std::string_view> caller_comment) {
  if (!caller_comment) return row.comment;
  std::string comment = row.comment;
  comment += "; ";
  comment += *caller_comment;
  return comment;
}

std::string explain_instruction(const Program& program, std::uint32_t addr, const Insn& insn, std::string indent,
                                std::optional<std::string_view> caller_comment) {
  ExplainRow row = explain_row(program, addr, insn);
  const std::string comment = explain_comment(row, caller_comment);
  std::string line = pad(std::to_string(row.addr), 4);
  // The indent counts towards the 17 columns, so nested loops shift the opcode without moving the
  // operands after it, as long as both fit.
  line += "  " + pad(indent + row.opcode, 17);
  line += "  " + pad(std::to_string(row.p1), 4);
  line += "  " + pad(std::to_string(row.p2), 4);
  line += "  " + pad(std::to_string(row.p3), 4);
  // The two spaces before each field are added outside the padding, so an overlong p4 still stays
  // apart from p5.
  line += "  " + pad(row.p4.display_text(), 13);
  line += "  " + pad(std::to_string(row.p5), 2);
  line += "  " + comment;
  return line;
}

}  // namespace quorl::core::vdbe
