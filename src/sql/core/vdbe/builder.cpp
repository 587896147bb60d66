/*
 * Collects instructions in emission order and turns them into a finished Program. Labels, comments
 * and constant spans are noted as emission indexes while translation goes on. The epilogue then
 * adds the closing instructions, moves constant spans to the end and rewrites label and comment
 * positions to match, and build replaces the labels inside instructions with those positions. A
 * top-level program therefore needs emit_prologue, the body, epilogue and build in that order,
 * with the body's labels bound before the epilogue.
 */
#include "sql/core/vdbe/builder.hpp"

#include <algorithm>
#include <unordered_map>

#include "common/invariant.hpp"
#include "common/trace.hpp"
#include "sql/core/vdbe/database_writes.hpp"
#include "sql/core/vdbe/statement_abort.hpp"

namespace quorl::core::vdbe {

using meridra::common::InvariantError;

ProgramBuilder::ProgramBuilder(BuilderOptions options) {
  insns_.reserve(options.insn_hint);
  cursors_.reserve(options.cursor_hint);
  labels_.reserve(options.label_hint);
  if (options.comments) comments_.emplace();
}

void ProgramBuilder::reserve(std::size_t n) {
  insns_.reserve(insns_.size() + n);
  cursors_.reserve(cursors_.size() + n);
  labels_.reserve(labels_.size() + n);
}

void ProgramBuilder::emit_prologue() {
  init_label = allocate_label();
  emit_insn(insn::Init{.target_pc = init_label});
  // This is a plain offset, 1 in a fresh builder, and hoisting does not remap it. It names
  // whatever stands after Init in the final order, even if the instruction first emitted there was
  // hoisted away.
  start_offset = BranchOffset::offset(offset());
}

void ProgramBuilder::emit_insn(Insn insn) {
  QUORL_TRACE_SPAN("emit_insn");
  InsnFunction handler = insn.handler();
  // The emission index stays with the entry through the reordering, and the epilogue uses it to
  // find where the instruction went.
  insns_.push_back(Entry{std::move(insn), handler, insns_.size()});
}

void ProgramBuilder::add_comment(std::string text) {
  // The comment belongs to an instruction not yet emitted, so one must follow before the epilogue
  // maps positions, or it throws.
  if (comments_) comments_->emplace_back(offset(), std::move(text));
}

std::size_t ProgramBuilder::alloc_registers(std::size_t n) {
  const std::size_t first = next_free_register_;
  next_free_register_ += n;
  return first;
}

std::size_t ProgramBuilder::alloc_null_registers(std::size_t n) {
  const std::size_t first = alloc_registers(n);
  // `dest_end` is the last register, inclusive, and is left out for a single one: three registers
  // from 5 give 5 and 7.
  emit_insn(insn::Null{.dest = first, .dest_end = n > 1 ? OptReg(first + n - 1) : std::nullopt});
  return first;
}

// --- constant hoisting ---

void ProgramBuilder::mark_last_insn_constant() {
  // An open span already covers the last instruction or starts after it; a second span here would
  // break the rule that spans never nest.
  if (!constant_spans_.empty() && constant_spans_.back().second == kOpenSpan) return;
  const std::size_t last = insns_.empty() ? 0 : insns_.size() - 1;
  constant_spans_.emplace_back(last, last);
  constant_span_serials_.push_back(spans_opened_++);
}

std::optional<std::size_t> ProgramBuilder::open_constant_span() {
  // None tells the caller that an outer expression owns the span, so it has no span of its own to
  // close.
  if (!constant_spans_.empty() && constant_spans_.back().second == kOpenSpan) return std::nullopt;
  constant_spans_.emplace_back(insns_.size(), kOpenSpan);
  constant_span_serials_.push_back(spans_opened_++);
  return constant_spans_.size() - 1;
}

void ProgramBuilder::close_constant_span(std::size_t index) {
  MERIDRA_INVARIANT(index < constant_spans_.size(), "constant span exists");
  // The end is inclusive. If nothing was emitted since a span opened at 7, it becomes 7 to 6, an
  // empty span that hoists nothing.
  constant_spans_[index].second = insns_.empty() ? 0 : insns_.size() - 1;
}

void ProgramBuilder::close_open_constant_spans() {
  for (auto& span : constant_spans_) {
    if (span.second == kOpenSpan) span.second = insns_.empty() ? 0 : insns_.size() - 1;
  }
}

void ProgramBuilder::truncate_constant_spans(std::size_t count) {
  if (count < constant_spans_.size()) {
    // The instructions stay where they are and simply are no longer hoisted. The two lists shrink
    // together, but `spans_opened_` keeps counting, so a serial is never reused and labels bound
    // earlier still compare correctly.
    constant_spans_.resize(count);
    constant_span_serials_.resize(count);
  }
}

// --- cursors ---

std::size_t ProgramBuilder::alloc_cursor_id(CursorType type) {
  cursors_.push_back(CursorKind{std::nullopt, std::move(type)});
  // The id is the cursor's index in this list, which build hands to the program unchanged.
  return cursors_.size() - 1;
}

std::size_t ProgramBuilder::alloc_cursor_id_keyed(CursorKey key, CursorType type) {
  if (find_cursor_id(key)) throw InvariantError("duplicate cursor key");
  cursors_.push_back(CursorKind{std::move(key), std::move(type)});
  return cursors_.size() - 1;
}

std::optional<std::size_t> ProgramBuilder::find_cursor_id(const CursorKey& key) const {
  for (std::size_t i = 0; i < cursors_.size(); ++i) {
    // Cursors allocated without a key are skipped, so they can be reached by id alone.
    if (cursors_[i].key && cursors_[i].key->matches(key)) return i;
  }
  return std::nullopt;
}

std::size_t ProgramBuilder::resolve_cursor_id(const CursorKey& key) const {
  if (auto id = find_cursor_id(key)) return *id;
  throw InvariantError("Cursor not found: " + key.debug());
}

// --- labels ---

BranchOffset ProgramBuilder::allocate_label() {
  // A label starts unresolved and may be used as a jump target before its place is known; build
  // throws if an instruction still refers to it unresolved.
  labels_.push_back(Label{});
  return BranchOffset::label(static_cast<std::uint32_t>(labels_.size() - 1));
}

void ProgramBuilder::resolve_label(BranchOffset label, BranchOffset to_offset, LabelKind kind) {
  if (!label.is_label()) throw InvariantError("assertion failed: matches!(label, BranchOffset::Label(_))");
  if (!to_offset.is_offset()) throw InvariantError("assertion failed: matches!(to_offset, BranchOffset::Offset(_))");
  MERIDRA_INVARIANT(label.raw() < labels_.size(), "label allocated by this builder");
  // The count of spans opened so far is stored with the position, so that keep_labels_in_main_flow
  // can tell spans opened before this binding from later ones.
  labels_[label.raw()] = Label{to_offset.raw(), kind, spans_opened_};
}

void ProgramBuilder::resolve_label_checked(BranchOffset label) {
  if (!label.is_label()) throw InvariantError("BranchOffset " + label.debug() + " is not a label");
  MERIDRA_INVARIANT(!insns_.empty(), "a label is bound after the first instruction");
  // The label is tied to the previous instruction, and build adds one after the reordering. If
  // instruction 9 ends up at 12, the label means 13, whatever stands there.
  resolve_label(label, BranchOffset::offset(offset() - 1), LabelKind::AfterPosition);
}

void ProgramBuilder::resolve_label_here(BranchOffset label) {
  resolve_label(label, BranchOffset::offset(offset()), LabelKind::AtPosition);
}

// --- finishing ---

// A label bound "here" just before a constant expression was emitted names the code after that expression:
// the expression itself moves to the program's start, and a jump that followed it there would run the
// start-up code again (a HAVING 1 looped forever).
void ProgramBuilder::keep_labels_in_main_flow() {
  // Spans never nest, so each instruction starts at most one span that holds any instruction.
  std::unordered_map<std::size_t, std::size_t> span_at;
  for (std::size_t i = 0; i < constant_spans_.size(); ++i) {
    const auto [start, end] = constant_spans_[i];
    // Empty spans are left out because they hold no instruction to move, and one could otherwise
    // take the place of a real span with the same start.
    if (end != kOpenSpan && end >= start) span_at.emplace(start, i);
  }
  for (Label& l : labels_) {
    if (l.kind != LabelKind::AtPosition) continue;
    // Spans can follow one another directly, so the search repeats from each new position: a label
    // at 10 before later spans 10 to 11 and 12 to 12 ends at 13.
    for (auto it = span_at.find(l.position); it != span_at.end(); it = span_at.find(l.position)) {
      // A smaller serial means the span was already open when the label was bound. The label is
      // then a jump target inside the constant code and must move with it.
      if (constant_span_serials_[it->second] < l.spans_opened_before) break;
      l.position = static_cast<std::uint32_t>(constant_spans_[it->second].second + 1);
    }
  }
}

bool ProgramBuilder::reads_main() const {
  for (const Entry& e : insns_) {
    if (const auto* open = e.insn.get_if<insn::OpenRead>(); open && open->db == 0) return true;
  }
  return false;
}

bool ProgramBuilder::begin_statement_savepoint() {
  // False also tells the caller that it has no savepoint of its own to release.
  if (nesting_depth != 0 || whole_statement_savepoint) return false;
  emit_insn(insn::Savepoint{.op = SavepointAction::Begin, .name = kStatementSavepoint});
  return true;
}

void ProgramBuilder::epilogue(TransactionMode mode) {
  // A trigger body keeps its emission order, so constant spans recorded in it have no effect.
  if (nesting_depth != 0) return;
  const bool savepoint = whole_statement_savepoint && mode != TransactionMode::None;
  // Every end of the body that is no error comes here: the release ends the statement.
  if (savepoint) emit_insn(insn::Savepoint{.op = SavepointAction::Release, .name = kStatementSavepoint});
  // Halt closes the body, and what follows is start-up code reached through Init. At run time a
  // program goes Init, Transaction, savepoint if wanted, hoisted constants, Goto, body, release,
  // Halt.
  emit_insn(insn::Halt{.err_code = 0, .description = {}, .on_error = HaltAction::Abort});
  if (!init_label.is_label()) throw InvariantError("BranchOffset " + init_label.debug() + " is not a label");
  // Binding after Halt rather than at the next instruction matters when the mode is None and no
  // savepoint is wanted: nothing may follow Halt yet, and a position past the end would fail the
  // check below.
  resolve_label_checked(init_label);
  // A program that changes only the temporary database or attached ones (each begins its own write
  // transaction when it opens a cursor there) reads main at most: main's write lock, which a writer of
  // another process may hold, is not its to take.
  // Only a write program is looked at: any other keeps its mode, and most programs are reads.
  if (mode == TransactionMode::Write && setting_actions.empty()) {
    bool main_written = false, other_written = false;
    for (const Entry& e : insns_) {
      const std::optional<std::size_t> db = written_database(e.insn);
      if (!db) continue;
      // One write to main settles the question, so the scan can stop.
      if (*db == 0) {
        main_written = true;
        break;
      }
      other_written = true;
    }
    // A program in which no written database was found keeps its write mode.
    if (other_written && !main_written) mode = TransactionMode::Read;
  }
  if (mode != TransactionMode::None) {
    emit_insn(insn::Transaction{.write = mode == TransactionMode::Write, .schema_cookie = schema_version});
  }
  if (savepoint) emit_insn(insn::Savepoint{.op = SavepointAction::Begin, .name = kStatementSavepoint});

  // Hoisting: every instruction of a constant span moves behind all the others, grouped by span start.
  // An open span covers every later instruction.
  auto key_of = [this](std::size_t emitted) -> std::size_t {
    for (const auto& [start, end] : constant_spans_) {
      // Adding one keeps key 0 for the main flow, even for a span that starts at 0. With spans 3
      // to 4 and 8 to 8, instructions 3 and 4 get key 4, 8 gets key 9, and the final order is the
      // rest, then 3, 4, 8.
      if (start <= emitted && emitted <= end) return start + 1;
    }
    return 0;
  };
  if (!constant_spans_.empty()) {
    // This must run before the sort, while labels and spans both still speak in emission indexes.
    keep_labels_in_main_flow();
    std::vector<std::pair<std::size_t, Entry>> keyed;
    keyed.reserve(insns_.size());
    for (auto& e : insns_) keyed.emplace_back(key_of(e.emitted), std::move(e));
    // The sort has to be stable: instructions with equal keys, the main flow among them, must keep
    // their emission order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    insns_.clear();
    for (auto& [key, e] : keyed) insns_.push_back(std::move(e));
  }

  // Labels and comments name emission indexes; they follow their instruction to its new place.
  std::vector<std::uint32_t> new_index(insns_.size());
  // Inverts the order: indexed by emission index, it gives the final one. Without hoisting the two
  // are the same.
  for (std::size_t i = 0; i < insns_.size(); ++i) new_index[insns_[i].emitted] = static_cast<std::uint32_t>(i);
  for (Label& l : labels_) {
    if (l.kind == LabelKind::Unresolved) continue;
    if (l.position >= new_index.size()) throw InvariantError("label position names an emitted instruction");
    l.position = new_index[l.position];
  }
  if (comments_) {
    for (auto& [at, text] : *comments_) {
      if (at >= new_index.size()) throw InvariantError("comment must exist");
      at = new_index[at];
    }
  }
  // Appended after the remapping, so it stands behind the hoisted constants, which run once before
  // control enters the body.
  emit_insn(insn::Goto{.target_pc = start_offset});
}

Program ProgramBuilder::build(std::shared_ptr<const Schema> schema, std::shared_ptr<ConnectionState> conn,
                              bool change_cnt_on) && {
  Program program;
  program.instructions.reserve(insns_.size());
  for (auto& e : insns_) {
    e.insn.for_each_branch([&](const char*, BranchOffset& target) {
      // Plain offsets, such as the final Goto's target, are already final and pass through
      // untouched.
      if (!target.is_label()) return;
      const std::uint32_t n = target.raw();
      if (n >= labels_.size() || labels_[n].kind == LabelKind::Unresolved) {
        throw InvariantError(std::string("Reference to undefined or unresolved label in ") + e.insn.name() + ": " +
                             std::to_string(n));
      }
      const Label& l = labels_[n];
      // The target is a reference into the instruction, so the label is replaced in place before
      // the instruction moves into the program.
      target = BranchOffset::offset(l.kind == LabelKind::AfterPosition ? l.position + 1 : l.position);
    });
    program.instructions.push_back(InsnEntry{std::move(e.insn), e.handler});
  }
  labels_.clear();
  parameters.dedup_consecutive();
  program.cursor_kinds = std::move(cursors_);
  program.parameters = std::move(parameters);
  program.output_columns = std::move(result_columns);
  program.table_refs = std::move(table_references);
  program.comments = std::move(comments_);
  program.schema = std::move(schema);
  program.connection = std::move(conn);
  // Numbering starts at 1, so the next free number also counts register 0: with 1 to 5 handed out,
  // the count is 6.
  program.register_count = next_free_register_;
  program.setting_actions = std::move(setting_actions);
  program.change_cnt_on = change_cnt_on;
  return program;
}

}  // namespace quorl::core::vdbe
