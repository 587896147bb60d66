// Moving data between cursors and registers: Column, RowId and IdxRowId read the current row (finishing
// a deferred seek first), NewRowid picks the next row id, MakeRecord serialises registers, TypeCheck
// enforces a STRICT table's column types, and ResultRow publishes a row to the caller.
#include <algorithm>
#include <string>

#include "sql/core/types/ascii.hpp"
#include "sql/core/types/value_limits.hpp"
#include "sql/core/types/numeric.hpp"
#include "sql/core/vdbe/conversions.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/deferred_seek.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

// Stores a record value, reusing the register's text or blob buffer when both are of that kind.
void store_ref(Register& reg, const ValueRef& v) {
  Value* dest = reg.value_if();
  if (dest && v.kind() == ValueKind::Text && dest->is_text()) {
    Text& t = std::get<Text>(dest->storage());
    t.value.assign(v.as_text().bytes);
    t.subtype = v.as_text().subtype;
    return;
  }
  if (dest && v.kind() == ValueKind::Blob && dest->is_blob()) {
    Blob& b = std::get<Blob>(dest->storage());
    b.assign(v.as_blob().begin(), v.as_blob().end());
    return;
  }
  reg.set_value(v.to_owned());
}

void store_default(Register& reg, const std::optional<Value>& def) {
  if (def) reg.set_value(*def);
  else reg.set_null();
}

}  // namespace

HandlerResult op_column(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Column>();
  MERIDRA_CHECK(complete_deferred_seek(p, s, in.cursor_id));
  Register& dest = s.reg(in.dest);
  switch (cursor_type(p, in.cursor_id).kind) {
    case CursorType::Kind::Pseudo: {
      const auto& rec = s.cursor(in.cursor_id).as_pseudo().record;
      if (!rec) {
        dest.set_null();
      } else {
        if (in.column >= rec->size()) throw InvariantError("Column beyond the pseudo cursor's record");
        store_ref(dest, rec->get(in.column));
      }
      break;
    }
    case CursorType::Kind::Sorter: {
      const RecordArena::Stored* rec = s.cursor(in.cursor_id).as_sorter().current();
      if (!rec) dest.set_null();
      else if (in.column < rec->size()) store_ref(dest, rec->get(in.column));
      else store_default(dest, in.default_);
      break;
    }
    case CursorType::Kind::VirtualTable:
      throw InvariantError("Insn:Column on virtual table cursor, use Insn:VColumn instead");
    case CursorType::Kind::BTreeTable:
    case CursorType::Kind::BTreeIndex: {
      BTreeSlot& slot = s.cursor(in.cursor_id).as_btree();
      if (slot.null_row) {
        dest.set_null();
        break;
      }
      // A row a write of the connection deleted since the cursor came to it reads as NULLs.
      MERIDRA_TRY(const bool on_entry, slot.cursor->on_entry());
      if (!on_entry) {
        dest.set_null();
        break;
      }
      MERIDRA_TRY(const ImmutableRecord* rec, slot.cursor->record());
      if (in.column < rec->size()) store_ref(dest, rec->get(in.column));
      else store_default(dest, in.default_);
      break;
    }
  }
  return advance(s);
}

HandlerResult op_type_check(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::TypeCheck>();
  const BTreeTable& table = *in.table_reference;
  MERIDRA_INVARIANT(table.is_strict, "TypeCheck on a STRICT table");
  (void)s.register_range(in.start_reg, in.count);
  const std::size_t n = std::min(in.count, table.columns.size());
  for (std::size_t k = 0; k < n; ++k) {
    const Column& col = table.columns[k];
    Value& v = s.reg(in.start_reg + k).get_value_mut();
    const std::string col_name = col.name.value_or("");
    if (v.is_null()) {
      if (col.primary_key && !col.is_rowid_alias) {
        return Err{EngineError(EngineError::Kind::Constraint,
                               "NOT NULL constraint failed: " + table.name + "." + col_name + " (19)")};
      }
      // NULL is no type; whether the column may hold it is the NOT NULL check's concern.
      continue;
    }
    const std::string upper = to_ascii_upper(col.ty_str);
    apply_affinity(v, affinity_from_type_name(upper));
    const bool any = upper == "ANY";
    bool ok = any;
    switch (v.kind()) {
      case ValueKind::Integer: ok = ok || upper == "INT" || upper == "INTEGER"; break;
      case ValueKind::Float: ok = ok || upper == "REAL"; break;
      case ValueKind::Text: ok = ok || upper == "TEXT"; break;
      case ValueKind::Blob: ok = ok || upper == "BLOB"; break;
      case ValueKind::Null: ok = true; break;
    }
    if (!ok) {
      return Err{EngineError(EngineError::Kind::Constraint,
                             std::string("cannot store ") + value_type_name(static_cast<ValueType>(v.kind())) +
                                 " value in " + col.ty_str + " column " + table.name + "." + col_name + " (19)")};
    }
  }
  return advance(s);
}

HandlerResult op_make_record(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::MakeRecord>();
  std::span<const Register> regs = s.register_range(in.start_reg, in.count);
  // A record of a few values (most are) is made without a list on the heap, in the storage of the record
  // the register held before.
  constexpr std::size_t kFew = 32;
  const Value* few[kFew];
  std::vector<const Value*> many(regs.size() > kFew ? regs.size() : 0);
  const std::span<const Value*> values(regs.size() > kFew ? many.data() : few, regs.size());
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < regs.size(); ++k) {
    const Value& v = regs[k].get_value();
    if (v.is_text()) bytes += v.text_bytes().size();
    else if (v.is_blob()) bytes += v.as_blob().size();
    values[k] = &v;
  }
  if (bytes > kMaxValueLength) return Err{string_or_blob_too_big()};
  Register& dest = s.reg(in.dest_reg);
  if (ImmutableRecord* kept = dest.record_if()) {
    kept->assign_values(values);
  } else {
    dest = Register::record(ImmutableRecord::from_values(std::span<const Value* const>(values)));
  }
  return advance(s);
}

HandlerResult op_result_row(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::ResultRow>();
  s.current_row = Row(s.register_range(in.start_reg, in.count));
  ++s.pc;
  return InsnFunctionStepResult::Row;
}

HandlerResult op_row_id(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::RowId>();
  MERIDRA_CHECK(complete_deferred_seek(p, s, in.cursor_id));
  Cursor& c = s.cursor(in.cursor_id);
  Value out;
  if (auto* slot = std::get_if<BTreeSlot>(&c.storage())) {
    // On the row of NULLs that NullRow made (a LEFT JOIN without a match) the rowid is NULL as well.
    if (!slot->null_row) {
      MERIDRA_TRY(std::optional<std::int64_t> rowid, slot->cursor->rowid());
      if (rowid) out = Value::integer(*rowid);
    }
  } else if (std::holds_alternative<std::unique_ptr<VirtualTableCursor>>(c.storage())) {
    MERIDRA_TRY(std::int64_t rowid, c.as_virtual().rowid());
    if (rowid != 0) out = Value::integer(rowid);
  } else {
    return Err{EngineError::internal("RowId: cursor is not a table or virtual cursor")};
  }
  s.set(in.dest, std::move(out));
  return advance(s);
}

HandlerResult op_idx_row_id(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IdxRowId>();
  if (s.cursor(in.cursor_id).as_btree().null_row) {
    s.set(in.dest, Value::null());
    return advance(s);
  }
  MERIDRA_TRY(std::optional<std::int64_t> rowid, btree(s, in.cursor_id).rowid());
  s.set(in.dest, rowid ? Value::integer(*rowid) : Value::null());
  return advance(s);
}

HandlerResult op_new_rowid(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::NewRowid>();
  BTreeCursor& c = *position_cursor(s, in.cursor).cursor;
  MERIDRA_TRY(bool any, c.last());
  // Row ids are signed 64-bit: none is larger, and handing out one in use would overwrite a row.
  auto full = [] { return Err{EngineError(EngineError::Kind::Constraint, "database or object is full")}; };
  std::int64_t next = 1;
  if (any) {
    MERIDRA_TRY(std::optional<std::int64_t> last, c.rowid());
    if (last) {
      if (*last == INT64_MAX) return full();
      next = *last + 1;
    }
  }
  if (in.prev_largest_reg != 0) {
    // AUTOINCREMENT: the register holds the largest rowid the table ever had; a new one lies above it,
    // and the register follows.
    const std::int64_t largest = value_as_integer(s.value(in.prev_largest_reg)).value_or(0);
    if (largest == INT64_MAX) return full();
    next = std::max(next, largest + 1);
    s.set(in.prev_largest_reg, Value::integer(next));
  }
  s.set(in.rowid_reg, Value::integer(next));
  return advance(s);
}

}  // namespace quorl::core::vdbe
