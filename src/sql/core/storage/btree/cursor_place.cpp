// How a cursor keeps its place while its tree is written: as the key of its entry, sought again when
// the cursor is next used.
#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

CursorSeekKey BTreeCursor::saved_key() const {
  if (!is_index()) return CursorSeekKey(saved_rowid_);
  // The entry's row is found by its key alone: an UPDATE that rewrites the row's other columns leaves it
  // the same entry, neither behind nor ahead of the place kept.
  std::span<const ValueRef> key = saved_record_.values();
  const std::size_t distinct = key_info_->distinct_columns;
  return CursorSeekKey(distinct != 0 && distinct < key.size() ? key.first(distinct) : key);
}

EngineStatus BTreeCursor::keep_key() {
  if (is_index()) {
    // The whole entry, its rowid or the key of its row included: no two entries of a tree are equal.
    MERIDRA_TRY(const ImmutableRecord* rec, record());
    saved_record_ = *rec;
    return Unit{};
  }
  MERIDRA_TRY(std::optional<std::int64_t> rowid, rowid());
  if (!rowid) return Err{EngineError::internal("b-tree cursor does not stand on a row")};
  saved_rowid_ = *rowid;
  return Unit{};
}

void BTreeCursor::keep_place() {
  // Rows of the multi-version store are not on the pages; a kept key stays the one to seek.
  if (mv_cursor_ || saved_ != Saved::None) return;
  record_decoded_ = false;
  if (!has_record_ || depth_ < 0) {
    // On no entry (a walk that has ended, a seek that found nothing): no key to seek, and no page of the
    // path may be read again; the next move finds no entry, as it would have.
    while (depth_ >= 0) stack_[depth_--] = Level{};
    has_record_ = false;
    going_upwards_ = false;
    return;
  }
  if (auto kept = keep_key(); !kept.ok()) {
    lost_ = std::move(kept).error();
    saved_ = Saved::Lost;
  } else {
    saved_ = Saved::OnKey;
  }
  has_record_ = false;
}

EngineResult<bool> BTreeCursor::restore_position() {
  switch (saved_) {
    case Saved::None: return has_record_;
    case Saved::Gap: return false;
    case Saved::Lost: return Err{*lost_};
    case Saved::OnKey: break;
  }
  auto found = seek(saved_key(), SeekOperator::GE, true);
  if (!found.ok()) {
    saved_ = Saved::OnKey;
    has_record_ = false;
    return found;
  }
  if (!*found) {
    // The entry went since: the cursor stands where it was, between its neighbours.
    saved_ = Saved::Gap;
    has_record_ = false;
  }
  return *found;
}

}  // namespace quorl::core
