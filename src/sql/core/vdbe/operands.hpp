// The operand types that several instructions share: branch targets, header cookies, sort directions,
// savepoint actions, the root page of OpenWrite, and the flag words of the comparison, insert and index
// insert instructions; plus the one-token aliases the instruction list spells its field types with.
// Plain values: copyable, comparable, no synchronisation needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/functions/agg_func.hpp"
#include "sql/core/functions/func.hpp"
#include "sql/core/schema/btree_table.hpp"
#include "sql/core/schema/index.hpp"
#include "sql/core/schema/tree_root.hpp"
#include "sql/core/storage/wal/wal.hpp"
#include "sql/core/types/affinity.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core::vdbe {

// A jump target: a label of the builder (resolved when the program is built), an instruction index of the
// built program, or nothing yet (the builder's initial start and init targets).
class BranchOffset {
 public:
  enum class Kind : std::uint8_t { Label, Offset, Placeholder };

  constexpr BranchOffset() = default;  // Placeholder
  static constexpr BranchOffset label(std::uint32_t n) { return BranchOffset(Kind::Label, n); }
  static constexpr BranchOffset offset(std::uint32_t n) { return BranchOffset(Kind::Offset, n); }
  static constexpr BranchOffset placeholder() { return BranchOffset(); }

  constexpr Kind kind() const noexcept { return kind_; }
  constexpr bool is_offset() const noexcept { return kind_ == Kind::Offset; }
  constexpr bool is_label() const noexcept { return kind_ == Kind::Label; }
  // The label number or instruction index (0 for a placeholder).
  constexpr std::uint32_t raw() const noexcept { return value_; }
  // The instruction index; a label or a placeholder is a broken invariant of the built program
  // ("Unresolved label: Label(n)", "Unresolved placeholder").
  std::uint32_t target_index() const;
  // "Label(3)", "Offset(7)", "Placeholder".
  std::string debug() const;

  constexpr bool operator==(const BranchOffset&) const = default;

 private:
  constexpr BranchOffset(Kind k, std::uint32_t v) : kind_(k), value_(v) {}
  Kind kind_ = Kind::Placeholder;
  std::uint32_t value_ = 0;
};

// The database-header field that ReadCookie and SetCookie address; there is no value 0.
enum class Cookie : std::uint8_t {
  SchemaVersion = 1,
  DatabaseFormat = 2,
  DefaultPageCacheSize = 3,
  LargestRootPageNumber = 4,
  DatabaseTextEncoding = 5,
  UserVersion = 6,
  IncrementalVacuum = 7,
  ApplicationId = 8,
};
const char* cookie_name(Cookie c) noexcept;  // "SchemaVersion" ...
// SetCookie's p5 flag: `value` is added to the field the write transaction reads, not stored in it. A schema
// change of a database other than main raises that database's schema version so, since its translation
// knows main's version alone.
inline constexpr std::uint16_t kSetCookieAdd = 2;

enum class SortDirection : std::uint8_t { Asc = 0, Desc = 1 };
enum class SavepointAction : std::uint8_t { Begin = 0, Release = 1, RollbackTo = 2 };
// What a failing Halt does besides failing the statement: Abort undoes the statement's own work, Fail keeps
// what the statement did before it stopped (committing it in auto-commit mode), Rollback rolls back the
// whole transaction and leaves the connection in auto-commit mode.
enum class HaltAction : std::uint8_t { Abort = 0, Fail = 1, Rollback = 2 };
const char* sort_direction_name(SortDirection d) noexcept;
const char* savepoint_action_name(SavepointAction a) noexcept;
const char* halt_action_name(HaltAction a) noexcept;
const char* checkpoint_mode_name(CheckpointMode m) noexcept;

// The root page of OpenWrite: a register holding it, or the page number itself.
struct RegisterOrLiteral {
  enum class Kind : std::uint8_t { Register, Literal };
  Kind kind = Kind::Literal;
  std::size_t value = 0;
  static RegisterOrLiteral reg(std::size_t r) { return {Kind::Register, r}; }
  static RegisterOrLiteral literal(std::size_t page) { return {Kind::Literal, page}; }
  bool operator==(const RegisterOrLiteral&) const = default;
};

// The flag word of Eq, Ne, Lt, Le, Gt and Ge: an affinity letter in the bits of 0x47, "jump on NULL"
// (0x10) and "NULLs compare as values" (0x80).
struct CmpInsFlags {
  static constexpr std::size_t kAffinityMask = 0x47;
  static constexpr std::size_t kJumpIfNull = 0x10;
  static constexpr std::size_t kNullEq = 0x80;

  std::size_t bits = 0;

  bool jump_if_null() const noexcept { return (bits & kJumpIfNull) != 0; }
  bool null_eq() const noexcept { return (bits & kNullEq) != 0; }
  // Replaces the affinity bits and keeps the others.
  CmpInsFlags with_affinity(Affinity a) const noexcept;
  CmpInsFlags with_jump_if_null() const noexcept { return {bits | kJumpIfNull}; }
  CmpInsFlags with_null_eq() const noexcept { return {bits | kNullEq}; }
  // The affinity letter's meaning; any other value in the affinity bits (0 included) is Blob, which
  // converts nothing.
  Affinity affinity() const noexcept;
  bool operator==(const CmpInsFlags&) const = default;
};

// Insert's flags: bit 0 marks the write-back of an UPDATE, which the change counter does not count; bit 1
// a row of the engine's own record keeping (AUTOINCREMENT's sequence row), which changes neither the
// change count nor the last inserted rowid; bit 2 a row an INSERT adds, whose rowid becomes the
// connection's last inserted rowid (no other write changes it: not an UPDATE's or an UPSERT's rewrite,
// not the rows of a temporary table, CREATE TABLE AS, ALTER TABLE or ANALYZE).
struct InsertFlags {
  static constexpr std::uint8_t kUpdate = 1;
  static constexpr std::uint8_t kRecordKeeping = 2;
  static constexpr std::uint8_t kLastRowid = 4;
  std::uint8_t bits = 0;
  bool is_update() const noexcept { return (bits & kUpdate) != 0; }
  bool is_record_keeping() const noexcept { return (bits & kRecordKeeping) != 0; }
  bool sets_last_rowid() const noexcept { return (bits & kLastRowid) != 0; }
  bool operator==(const InsertFlags&) const = default;
};

// IdxInsert's flags: bit 2 says the index cursor already stands where the key belongs.
struct IdxInsertFlags {
  static constexpr std::uint8_t kUseSeek = 4;
  std::uint8_t bits = 0;
  bool use_seek() const noexcept { return (bits & kUseSeek) != 0; }
  bool operator==(const IdxInsertFlags&) const = default;
};

// CreateBtree's flags byte: bit 0 a table tree, bit 1 an index tree.
struct CreateBTreeFlags {
  std::uint8_t bits = 0;
  bool operator==(const CreateBTreeFlags&) const = default;
};

// One-token names of the field types used by the instruction list.
using Reg = std::size_t;
using OptReg = std::optional<std::size_t>;
using CursorId = std::size_t;
using Num = std::size_t;
using Word = std::size_t;
using Bool = bool;
using I32 = std::int32_t;
using I64 = std::int64_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using F64 = double;
using Str = std::string;
using OptStr = std::optional<std::string>;
using OptU16 = std::optional<std::uint16_t>;
using Bytes = std::vector<std::uint8_t>;
using OptCollation = std::optional<Collation>;
using OptValue = std::optional<Value>;
using SortOrderList = std::vector<SortDirection>;
using CollationList = std::vector<std::optional<Collation>>;
using PageList = std::vector<std::size_t>;
using TreeList = std::vector<TreeRoot>;
using TableRef = std::shared_ptr<BTreeTable>;
using IndexRef = std::shared_ptr<Index>;

}  // namespace quorl::core::vdbe
