/*
 * Gives an instruction its printed form, its opcode name and a way to visit its jump targets, with
 * the per-instruction code expanded from QUORL_VDBE_INSNS. debug and for_each_branch switch on the
 * opcode, fetch the matching record and expand one call per declared field. Overload resolution on
 * the field's type then picks the put that prints it or the visit_branch that passes it on. A new
 * field type therefore needs a put overload before the list can use it.
 */
#include "sql/core/vdbe/insn.hpp"

#include <string_view>

#include "common/invariant.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core::vdbe {

// The noexcept moves below would terminate the process if an operand's move threw. Nothrow moves
// also keep an assignment from leaving the variant valueless, because a copy that may throw is
// made in a temporary first; opcode() relies on this when it casts the index.
static_assert(std::is_nothrow_move_constructible_v<InsnVariant> && std::is_nothrow_move_assignable_v<InsnVariant>,
              "moving an instruction never throws");
Insn::Insn(const Insn& other) = default;
Insn::Insn(Insn&& other) noexcept = default;
Insn& Insn::operator=(const Insn& other) = default;
Insn& Insn::operator=(Insn&& other) noexcept = default;
Insn::~Insn() = default;

namespace {

// --- debug forms of the field types ---

void put(std::string& out, std::size_t v) { out += std::to_string(v); }
void put(std::string& out, bool v) { out += v ? "true" : "false"; }
void put(std::string& out, std::int64_t v) { out += std::to_string(v); }
void put(std::string& out, std::int32_t v) { out += std::to_string(v); }
void put(std::string& out, std::uint16_t v) { out += std::to_string(v); }
void put(std::string& out, std::uint32_t v) { out += std::to_string(v); }
void put(std::string& out, double v) { out += debug_float(v); }
void put(std::string& out, const std::string& v) { out += debug_quoted(v); }
void put(std::string& out, const Bytes& v) { out += debug_bytes(v); }
void put(std::string& out, const BranchOffset& v) { out += v.debug(); }
void put(std::string& out, Collation v) { out += collation_name(v); }
void put(std::string& out, const CmpInsFlags& v) { out += "CmpInsFlags(" + std::to_string(v.bits) + ")"; }
void put(std::string& out, const InsertFlags& v) { out += "InsertFlags(" + std::to_string(v.bits) + ")"; }
void put(std::string& out, const IdxInsertFlags& v) { out += "IdxInsertFlags(" + std::to_string(v.bits) + ")"; }
void put(std::string& out, const CreateBTreeFlags& v) { out += "CreateBTreeFlags(" + std::to_string(v.bits) + ")"; }
void put(std::string& out, CheckpointMode v) { out += checkpoint_mode_name(v); }
void put(std::string& out, Cookie v) { out += cookie_name(v); }
void put(std::string& out, SavepointAction v) { out += savepoint_action_name(v); }
void put(std::string& out, HaltAction v) { out += halt_action_name(v); }
void put(std::string& out, SortDirection v) { out += sort_direction_name(v); }
void put(std::string& out, const RegisterOrLiteral& v) {
  out += v.kind == RegisterOrLiteral::Kind::Register ? "Register(" : "Literal(";
  out += std::to_string(v.value);
  out += ')';
}
void put(std::string& out, const Value& v) { out += v.debug(); }
void put(std::string& out, const TreeRoot& v) {
  out += "TreeRoot { db: " + std::to_string(v.db) + ", root_page: " + std::to_string(v.root_page) + " }";
}
void put(std::string& out, const AggFunc& v) {
  if (v.kind() == AggFunc::Kind::External) {
    out += "External(" + debug_quoted(v.external_name()) + ")";
    return;
  }
  out += v.debug_name();
}
void put(std::string& out, const FuncCtx& v) {
  out += "FuncCtx { func: " + v.func.debug() + ", arg_count: " + std::to_string(v.arg_count);
  // An absent collation is left out entirely, unlike an optional operand, which prints None.
  if (v.collation) out += std::string(", collation: ") + collation_name(*v.collation);
  out += " }";
}
void put(std::string& out, const TableRef& v) { out += v ? v->debug() : "None"; }
void put(std::string& out, const IndexRef& v) { out += v ? v->debug() : "None"; }

// The overloads for built-in and standard library types must stay above this template:
// argument-dependent lookup does not search this namespace for them, so only earlier declarations
// are found.
template <class T>
void put(std::string& out, const std::optional<T>& v) {
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  put(out, *v);
  out += ')';
}

template <class T>
void put(std::string& out, const std::vector<T>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    put(out, v[i]);
  }
  out += ']';
}

// Field names as declared; a trailing underscore only avoids a C++ keyword ("register_", "default_").
void put_field(std::string& out, bool& first, std::string_view name) {
  if (!name.empty() && name.back() == '_') name.remove_suffix(1);
  // first is shared by the fields of one record: the first field opens the brace and later ones
  // add a comma.
  out += first ? " { " : ", ";
  first = false;
  out += name;
  out += ": ";
}

}  // namespace

// Only a resolved offset yields an index. A label's number is not an address, so using it as one
// would jump to an unrelated instruction; it throws instead.
std::uint32_t BranchOffset::target_index() const {
  if (kind_ == Kind::Offset) return value_;
  if (kind_ == Kind::Label) throw meridra::common::InvariantError("Unresolved label: " + debug());
  throw meridra::common::InvariantError("Unresolved placeholder");
}

std::string BranchOffset::debug() const {
  switch (kind_) {
    case Kind::Label: return "Label(" + std::to_string(value_) + ")";
    case Kind::Offset: return "Offset(" + std::to_string(value_) + ")";
    case Kind::Placeholder: break;
  }
  return "Placeholder";
}

const char* opcode_name(Opcode op) noexcept {
  static constexpr const char* kNames[] = {
#define QUORL_VDBE_NAME(Name, handler, fields) #Name,
      QUORL_VDBE_INSNS(QUORL_VDBE_NAME, )
#undef QUORL_VDBE_NAME
  };
  // The names and the enumerators expand from the same list in the same order, so Null, the second
  // entry, is 1 in both. There is no range check: op must be a declared opcode.
  return kNames[static_cast<std::size_t>(op)];
}

const char* Insn::name() const noexcept { return opcode_name(opcode()); }

std::string Insn::debug() const {
  std::string out;
  switch (opcode()) {
#define QUORL_VDBE_DEBUG_FIELD(type, name) \
  put_field(out, first, #name);            \
  put(out, r.name);
// The field macro uses r, first and out by name, so each case must declare the first two. For Goto
// with label 3, put_field appends " { target_pc: ", put appends "Label(3)" and the case closes the
// brace. Noop has no fields, so first stays true and the result is just "Noop".
#define QUORL_VDBE_DEBUG_CASE(Name, handler, fields) \
  case Opcode::Name: {                               \
    [[maybe_unused]] const auto& r = std::get<insn::Name>(v_); \
    [[maybe_unused]] bool first = true;              \
    out = #Name;                                     \
    fields if (!first) out += " }";                  \
    break;                                           \
  }
    QUORL_VDBE_INSNS(QUORL_VDBE_DEBUG_CASE, QUORL_VDBE_DEBUG_FIELD)
#undef QUORL_VDBE_DEBUG_CASE
#undef QUORL_VDBE_DEBUG_FIELD
  }
  return out;
}

namespace {
// Does nothing for fields of other types, which lets the macro below call visit_branch on every
// field. A BranchOffset prefers the non-template overload; one wrapped in an optional or a vector
// would land here and be skipped silently.
template <class T>
void visit_branch(const std::function<void(const char*, BranchOffset&)>&, const char*, T&) {}
void visit_branch(const std::function<void(const char*, BranchOffset&)>& f, const char* name, BranchOffset& b) {
  f(name, b);
}
}  // namespace

// f receives a reference into the stored record, so assigning to it rewrites the jump target in
// place. Jump gives three calls, for target_pc_lt, target_pc_eq and target_pc_gt; Add gives none.
void Insn::for_each_branch(const std::function<void(const char*, BranchOffset&)>& f) {
  switch (opcode()) {
#define QUORL_VDBE_BRANCH_FIELD(type, name) visit_branch(f, #name, r.name);
#define QUORL_VDBE_BRANCH_CASE(Name, handler, fields)  \
  case Opcode::Name: {                                 \
    [[maybe_unused]] auto& r = std::get<insn::Name>(v_); \
    fields break;                                      \
  }
    QUORL_VDBE_INSNS(QUORL_VDBE_BRANCH_CASE, QUORL_VDBE_BRANCH_FIELD)
#undef QUORL_VDBE_BRANCH_CASE
#undef QUORL_VDBE_BRANCH_FIELD
  }
}

// Reached from expect when the held record is of another variant; the message carries the full
// debug form, so the operands show too.
void Insn::unexpected() const { throw meridra::common::InvariantError("unexpected Insn " + debug()); }

}  // namespace quorl::core::vdbe
