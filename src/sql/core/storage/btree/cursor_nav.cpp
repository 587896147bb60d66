#include <cstring>
#include <string>

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/record_columns.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// Starts loading the bytes of cell i (its slot lies inside the page, checked by the caller) into the
// processor's caches; a pointer past the page loads nothing.
[[gnu::always_inline]] inline void prefetch_cell(const std::uint8_t* data, std::size_t size, std::size_t slots,
                                                 std::size_t i) {
  const std::size_t pos = get_u16(data + slots + 2 * i);
  if (pos < size) __builtin_prefetch(data + pos);
}

// The cells the probe after `mid` reads, whichever half it goes to: a seek on a page out of the
// processor's caches then waits on one cell at a time once, not once per probe.
[[gnu::always_inline]] inline void prefetch_next_probes(const std::uint8_t* data, std::size_t size, std::size_t slots,
                                                        std::size_t lo, std::size_t mid, std::size_t hi) {
  if (const std::size_t left = lo + (mid - lo) / 2; left < mid) prefetch_cell(data, size, slots, left);
  if (const std::size_t right = mid + 1 + (hi - mid - 1) / 2; right < hi) prefetch_cell(data, size, slots, right);
}

// How many cells ahead of the row it stands on a scan starts loading.
constexpr std::int32_t kScanPrefetchDistance = 3;

}  // namespace

BTreeCursor::BTreeCursor(std::shared_ptr<Pager> pager, std::uint32_t root_page, std::optional<IndexKeyInfo> key_info,
                         std::vector<Collation> collations, std::shared_ptr<MvccCursor> mv_cursor)
    : TreeCursor(root_page),
      pager_(std::move(pager)),
      root_page_(root_page),
      key_info_(key_info),
      collations_(std::move(collations)),
      mv_cursor_(std::move(mv_cursor)),
      record_buffer_(ImmutableRecord::with_capacity(4096, 10)) {
  pager_->cursors().add(*this);
}

BTreeCursor::~BTreeCursor() { pager_->cursors().remove(*this); }

void BTreeCursor::forget_position() {
  for (Level& level : stack_) level = Level{};
  depth_ = -1;
  has_record_ = false;
  going_upwards_ = false;
  saved_ = Saved::None;
  saved_rowid_ = 0;
  lost_.reset();
  record_decoded_ = false;
  decoded_from_ = nullptr;
}

EngineResult<PageContent*> BTreeCursor::reload(Level& level) {
  // A page evicted from the cache (or dropped by a commit) is read again under the same number.
  if (!level.page->is_loaded()) {
    MERIDRA_TRY(PageRef fresh, pager_->read_page(level.page->id));
    level.page = std::move(fresh);
  }
  MERIDRA_TRY(PageContent * pc, level.page->contents_or_err());
  MERIDRA_CHECK(pc->page_type());
  return pc;
}

// The levels below the top keep the pages of the last walk down: a seek that passes the same pages
// (the root always, often more) uses them again while they are still the pages cached under their
// numbers, without taking and dropping a reference to each.
EngineStatus BTreeCursor::enter(Level& level, std::uint64_t page_number, std::int32_t idx) {
  if (!pager_->still_current(level.page, page_number)) {
    MERIDRA_TRY(PageRef page, pager_->read_page(page_number));
    level.page = std::move(page);
  }
  level.idx = idx;
  return Unit{};
}

EngineStatus BTreeCursor::push(std::uint64_t page_number, std::int32_t idx) {
  if (depth_ + 1 >= kMaxDepth) return Err{EngineError::corrupt("corrupted database, stack is bigger than expected")};
  // A child that is already on the path would make the walk loop forever.
  for (int l = 0; l <= depth_; ++l) {
    if (stack_[l].page->id == page_number) {
      return Err{EngineError::corrupt("b-tree page " + std::to_string(page_number) + " is its own ancestor")};
    }
  }
  MERIDRA_CHECK(enter(stack_[depth_ + 1], page_number, idx));
  ++depth_;
  return Unit{};
}

EngineStatus BTreeCursor::move_to_root() {
  going_upwards_ = false;
  MERIDRA_CHECK(enter(stack_[0], root_page_, -1));
  depth_ = 0;
  return Unit{};
}

EngineResult<bool> BTreeCursor::rewind() {
  saved_ = Saved::None;
  if (mv_cursor_) return has_record_ = mv_cursor_->rewind();
  MERIDRA_CHECK(move_to_root());
  MERIDRA_TRY(bool on, next());
  return on;
}

EngineResult<bool> BTreeCursor::descend_to_rightmost(std::uint64_t page_number) {
  MERIDRA_CHECK(push(page_number, -1));
  while (true) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const std::int32_t n = pc->cell_count();
    if (pc->is_leaf()) {
      stack_[depth_].idx = n - 1;
      return has_record_ = n > 0;
    }
    stack_[depth_].idx = n + 1;
    MERIDRA_CHECK(push(*pc->rightmost_pointer(), -1));
  }
}

EngineResult<bool> BTreeCursor::last() {
  saved_ = Saved::None;
  if (mv_cursor_) return Err{EngineError::internal("moving to the last row is not supported on multi-version cursors")};
  MERIDRA_TRY(PageRef root, pager_->read_page(root_page_));
  while (depth_ >= 0) stack_[depth_--] = Level{};
  going_upwards_ = false;
  // descend_to_rightmost pushes the root itself.
  return descend_to_rightmost(root->id);
}

EngineResult<bool> BTreeCursor::next() {
  if (step_within_leaf()) return true;
  if (mv_cursor_) return has_record_ = mv_cursor_->forward();
  if (saved_ != Saved::None) {
    if (saved_ == Saved::Lost) return Err{*lost_};
    // The kept entry's successor is the first entry above its key, whether the entry is still there or
    // not: a walk goes on where it was, however the tree was rebuilt under it.
    saved_ = Saved::None;
    return seek(saved_key(), SeekOperator::GT);
  }
  if (depth_ < 0) return has_record_ = false;
  while (true) {
    Level& top = stack_[depth_];
    MERIDRA_TRY(PageContent * pc, load(top));
    const std::int32_t n = pc->cell_count();
    const PageType type = *pc->page_type();
    const bool index = !is_table_type(type);
    if (index && going_upwards_ && top.idx >= 0 && top.idx < n) {
      // Back from the left child of an index interior cell: that cell is the next entry.
      going_upwards_ = false;
      return has_record_ = true;
    }
    const std::int32_t i = ++top.idx;
    if (i == n) {
      if (!pc->is_leaf()) {
        ++top.idx;
        going_upwards_ = false;
        MERIDRA_CHECK(push(*pc->rightmost_pointer(), -1));
        continue;
      }
      if (depth_ == 0) return has_record_ = false;
      going_upwards_ = true;
      pop();
      continue;
    }
    if (i > n || i < 0) {
      if (depth_ == 0) return has_record_ = false;
      going_upwards_ = true;
      pop();
      continue;
    }
    if (pc->is_leaf()) {
      going_upwards_ = false;
      return has_record_ = true;
    }
    MERIDRA_TRY(std::uint32_t child, left_child_at(*pc, static_cast<std::size_t>(i)));
    going_upwards_ = false;
    MERIDRA_CHECK(push(child, -1));
  }
}

bool BTreeCursor::step_within_leaf() {
  if (going_upwards_) return false;
  const PageContent* leaf = loaded_leaf_on_top();
  if (!leaf) return false;
  const PageContent& pc = *leaf;
  Level& top = stack_[depth_];
  const std::int32_t n = pc.cell_count();
  if (top.idx < -1 || top.idx + 1 >= n) return false;
  ++top.idx;
  // A row a few cells on starts loading while this one is read: a page outside the processor's
  // caches then arrives ahead of the scan, not one cell at a time.
  const auto after = static_cast<std::size_t>(top.idx + kScanPrefetchDistance);
  const std::size_t slots = pc.offset + 8;  // a leaf's cell pointers follow its 8-byte header
  if (after < static_cast<std::size_t>(n) && slots + 2 * after + 2 <= pc.size()) {
    prefetch_cell(pc.buffer->data(), pc.size(), slots, after);
  }
  has_record_ = true;
  return true;
}

EngineResult<bool> BTreeCursor::prev() {
  if (mv_cursor_) return Err{EngineError::internal("moving backwards is not supported on multi-version cursors")};
  if (saved_ != Saved::None) {
    if (saved_ == Saved::Lost) return Err{*lost_};
    saved_ = Saved::None;
    return seek(saved_key(), SeekOperator::LT);
  }
  if (depth_ < 0) return has_record_ = false;
  going_upwards_ = false;
  {
    MERIDRA_TRY(PageContent * pc, top_contents());
    if (!pc->is_leaf()) {
      // Standing on an index interior cell: the previous entry ends its left subtree.
      MERIDRA_TRY(std::uint32_t child, left_child_at(*pc, static_cast<std::size_t>(stack_[depth_].idx)));
      return descend_to_rightmost(child);
    }
    const std::int32_t n = pc->cell_count();
    std::int32_t i = std::min(stack_[depth_].idx, n) - 1;
    stack_[depth_].idx = std::max(i, -1);
    if (i >= 0) return has_record_ = true;
  }
  while (depth_ > 0) {
    pop();
    Level& top = stack_[depth_];
    MERIDRA_TRY(PageContent * pc, load(top));
    const std::int32_t n = pc->cell_count();
    const std::int32_t slot = std::min(top.idx, n);  // n: the rightmost child
    if (slot - 1 < 0) {
      top.idx = -1;
      continue;
    }
    top.idx = slot - 1;
    if (!is_table_type(*pc->page_type())) return has_record_ = true;
    MERIDRA_TRY(std::uint32_t child, left_child_at(*pc, static_cast<std::size_t>(slot - 1)));
    return descend_to_rightmost(child);
  }
  return has_record_ = false;
}

EngineResult<std::uint32_t> BTreeCursor::left_child_at(const PageContent& pc, std::size_t i) const {
  CellFront front;
  if (CellFault f = read_cell_front(pc, i, front); f != CellFault::None) return Err{cell_fault_error(f, pc, i)};
  MERIDRA_INVARIANT(!pc.is_leaf(), "a left child is read from an interior page");
  return front.child;
}

EngineResult<std::span<const std::uint8_t>> BTreeCursor::payload_at(const PageContent& pc, std::size_t i) {
  if (pc.type_byte() == static_cast<std::uint8_t>(PageType::TableInterior)) {
    return Err{EngineError::internal("a table interior cell has no payload")};
  }
  CellFront front;
  LocalPayload p;
  if (CellFault f = read_cell_payload(pc, i, pager_->usable_space(), front, p); f != CellFault::None) {
    return Err{cell_fault_error(f, pc, i)};
  }
  if (!p.first_overflow) return p.local;
  MERIDRA_CHECK(read_overflow_payload(*pager_, p.local, *p.first_overflow, p.size, payload_buffer_));
  return std::span<const std::uint8_t>(payload_buffer_);
}

BTreeCursor::Order BTreeCursor::cell_order(const PageContent& pc, std::size_t i, const CursorSeekKey& key) {
  auto order_of = [](std::strong_ordering c) { return c < 0 ? Order::Less : c > 0 ? Order::Greater : Order::Equal; };
  if (auto* rowid = std::get_if<std::int64_t>(&key)) {
    CellFront front;
    if (read_cell_front(pc, i, front) != CellFault::None) return Order::Damaged;
    // An index page under a rowid key compares as rowid 0, as its cells carry none.
    const std::int64_t r = is_table_type(static_cast<PageType>(pc.type_byte())) ? front.rowid : 0;
    return order_of(r <=> *rowid);
  }
  if (pc.type_byte() == static_cast<std::uint8_t>(PageType::TableInterior)) return Order::Damaged;
  CellFront front;
  LocalPayload p;
  if (read_cell_payload(pc, i, pager_->usable_space(), front, p) != CellFault::None) return Order::Damaged;
  std::span<const std::uint8_t> bytes = p.local;
  if (p.first_overflow) {
    // A key too long for the page: the comparison needs it whole.
    if (!read_overflow_payload(*pager_, p.local, *p.first_overflow, p.size, payload_buffer_).ok())
      return Order::Damaged;
    bytes = payload_buffer_;
  }
  static const std::vector<bool> kAscending;
  auto c = compare_index_record(bytes, std::get<std::span<const ValueRef>>(key),
                                key_info_ ? key_info_->descending : kAscending, collations_);
  return c ? order_of(*c) : Order::Damaged;
}

EngineError BTreeCursor::order_error(const PageContent& pc, std::size_t i, const CursorSeekKey& key) {
  auto cell = cell_at(pc, i);
  if (!cell.ok()) return cell.error();
  auto bytes = payload_at(pc, i);
  if (!bytes.ok()) return bytes.error();
  ImmutableRecord record;
  if (auto status = read_record(*bytes, record); !status.ok()) return status.error();
  const std::size_t wanted = std::get<std::span<const ValueRef>>(key).size();
  if (record.size() < wanted) {
    return EngineError::corrupt("index record has fewer values than the key it is compared with");
  }
  return EngineError::internal("a sound b-tree cell failed to compare");
}

EngineResult<std::strong_ordering> BTreeCursor::compare_cell(const PageContent& pc, std::size_t i,
                                                             const CursorSeekKey& key) {
  switch (cell_order(pc, i, key)) {
    case Order::Less: return std::strong_ordering::less;
    case Order::Equal: return std::strong_ordering::equal;
    case Order::Greater: return std::strong_ordering::greater;
    case Order::Damaged: break;
  }
  return Err{order_error(pc, i, key)};
}

namespace {

// The varint at p with `avail` bytes readable there; its length, or 0 when the bytes end inside it.
[[gnu::always_inline]] inline std::size_t varint_at(const std::uint8_t* p, std::size_t avail, std::uint64_t& v) {
  auto r = read_varint(std::span<const std::uint8_t>(p, avail));
  if (!r) return 0;
  v = r->value;
  return r->length;
}

}  // namespace

EngineResult<std::size_t> BTreeCursor::search_page(const PageContent& pc, const CursorSeekKey& key, bool strict) {
  std::size_t lo = 0, hi = pc.cell_count();
  // What every probe of the page shares, read once: the bytes, the cell pointer array (checked to lie
  // inside the page as a whole, so that a probe reads its slot unchecked), the kind of cell.
  const std::uint8_t* const data = pc.buffer->data();
  const std::size_t size = pc.size();
  const auto type = static_cast<PageType>(pc.type_byte());
  const bool leaf = is_leaf_type(type);
  const std::size_t slots = pc.offset + (leaf ? 8 : 12);
  const bool slots_inside = slots + 2 * hi <= size;
  if (const auto* rowid = std::get_if<std::int64_t>(&key); rowid && is_table_type(type) && slots_inside) {
    // A table page: the rowid alone decides, read after the child pointer or the payload size.
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      prefetch_next_probes(data, size, slots, lo, mid, hi);
      std::size_t pos = get_u16(data + slots + 2 * mid);
      std::uint64_t skipped = 0, r = 0;
      std::size_t len = 0;
      if (leaf) {
        len = pos < size ? varint_at(data + pos, size - pos, skipped) : 0;
      } else {
        len = pos + 4 <= size ? 4 : 0;
      }
      pos += len;
      if (len != 0 && pos < size) len = varint_at(data + pos, size - pos, r);
      if (len == 0 || pos >= size) return Err{order_error(pc, mid, key)};
      const auto cell_rowid = static_cast<std::int64_t>(r);
      if (strict ? cell_rowid > *rowid : cell_rowid >= *rowid) hi = mid; else lo = mid + 1;
    }
    return lo;
  }
  const auto* values = std::get_if<std::span<const ValueRef>>(&key);
  // GT and LE stop above an equal cell, GE and LT at it.
  const Order stop_from = strict ? Order::Greater : Order::Equal;
  if (values && !is_table_type(type) && slots_inside) {
    // An index page: the key columns of the record as far as they decide, read in place unless the
    // record continues on overflow pages (then cell_order assembles it).
    static const std::vector<bool> kAscending;
    const std::vector<bool>& descending = key_info_ ? key_info_->descending : kAscending;
    const std::size_t max_local = payload_overflow_threshold_max(type, pager_->usable_space());
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      prefetch_next_probes(data, size, slots, lo, mid, hi);
      std::size_t pos = get_u16(data + slots + 2 * mid) + (leaf ? 0 : 4);
      std::uint64_t payload_size = 0;
      const std::size_t len = pos < size ? varint_at(data + pos, size - pos, payload_size) : 0;
      pos += len;
      Order c = Order::Damaged;
      if (len != 0 && payload_size <= max_local && pos <= size && payload_size <= size - pos) {
        auto o = compare_index_record(std::span<const std::uint8_t>(data + pos, static_cast<std::size_t>(payload_size)),
                                      *values, descending, collations_);
        if (o) c = *o < 0 ? Order::Less : *o > 0 ? Order::Greater : Order::Equal;
      } else if (len != 0 && payload_size > max_local) {
        c = cell_order(pc, mid, key);
      }
      if (c == Order::Damaged) return Err{order_error(pc, mid, key)};
      if (c == Order::Greater || c == stop_from) hi = mid; else lo = mid + 1;
    }
    return lo;
  }
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    const Order c = cell_order(pc, mid, key);
    if (c == Order::Damaged) return Err{order_error(pc, mid, key)};
    if (c == Order::Greater || c == stop_from) hi = mid; else lo = mid + 1;
  }
  return lo;
}

EngineResult<bool> BTreeCursor::seek(CursorSeekKey key, SeekOperator op, bool eq_only) {
  saved_ = Saved::None;
  has_record_ = false;
  if (std::holds_alternative<std::int64_t>(key) == is_index()) {
    return Err{EngineError::internal("seek key does not match the kind of the b-tree")};
  }
  MERIDRA_CHECK(move_to_root());
  // GT and LE look for the first entry above the key, GE and LT for the first at or above it.
  const bool strict = op == SeekOperator::GT || op == SeekOperator::LE;
  while (true) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const std::size_t n = pc->cell_count();
    MERIDRA_TRY(std::size_t lo, search_page(*pc, key, strict));
    if (pc->is_leaf()) {
      stack_[depth_].idx = static_cast<std::int32_t>(lo);
      break;
    }
    if (lo == n) {
      stack_[depth_].idx = static_cast<std::int32_t>(n + 1);
      MERIDRA_CHECK(push(*pc->rightmost_pointer(), -1));
    } else {
      stack_[depth_].idx = static_cast<std::int32_t>(lo);
      MERIDRA_TRY(std::uint32_t child, left_child_at(*pc, lo));
      MERIDRA_CHECK(push(child, -1));
    }
  }
  bool on;
  if (op == SeekOperator::GE || op == SeekOperator::GT) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    if (stack_[depth_].idx < pc->cell_count()) {
      on = has_record_ = true;
    } else {
      stack_[depth_].idx = pc->cell_count() - 1;
      MERIDRA_TRY(bool moved, next());
      on = moved;
    }
  } else {
    MERIDRA_TRY(bool moved, prev());
    on = moved;
  }
  if (!on || !eq_only) return on;
  MERIDRA_TRY(PageContent * pc, top_contents());
  MERIDRA_TRY(std::strong_ordering c, compare_cell(*pc, static_cast<std::size_t>(stack_[depth_].idx), key));
  return c == 0;
}

EngineResult<std::optional<std::int64_t>> BTreeCursor::rowid() {
  if (mv_cursor_) return mv_cursor_->current_row_id();
  if (saved_ != Saved::None) MERIDRA_CHECK(restore_position());
  if (!has_record_) return std::optional<std::int64_t>{};
  MERIDRA_TRY(PageContent * pc, top_contents());
  const auto i = static_cast<std::size_t>(stack_[depth_].idx);
  if (is_table_type(static_cast<PageType>(pc->type_byte()))) {
    CellFront front;
    if (CellFault f = read_cell_front(*pc, i, front); f != CellFault::None) return Err{cell_fault_error(f, *pc, i)};
    if (pc->is_leaf()) return std::optional<std::int64_t>{front.rowid};
  }
  if (key_info_ && !key_info_->has_rowid) return std::optional<std::int64_t>{};
  // The index entry's rowid is its record's last column: walk the header, decode that one.
  MERIDRA_TRY(auto bytes, payload_at(*pc, i));
  RecordColumns columns(bytes);
  ValueRef last;
  bool any = false;
  while (columns.more()) any = columns.next(last);
  if (columns.damaged()) {
    ImmutableRecord record;
    MERIDRA_CHECK(read_record(bytes, record));
    return Err{EngineError::internal("a sound index record failed to read")};
  }
  if (!any || last.kind() != ValueKind::Integer) {
    return Err{EngineError::corrupt("index where has_rowid() is true should have an integer rowid as the last value")};
  }
  return std::optional<std::int64_t>{last.as_integer()};
}

EngineResult<std::span<const std::uint8_t>> BTreeCursor::payload() {
  if (saved_ != Saved::None) MERIDRA_CHECK(restore_position());
  if (!has_record_) return Err{EngineError::internal("b-tree cursor does not stand on an entry")};
  MERIDRA_TRY(PageContent * pc, top_contents());
  return payload_at(*pc, static_cast<std::size_t>(stack_[depth_].idx));
}

bool BTreeCursor::leaf_payload_in_place(std::span<const std::uint8_t>& out) const {
  if (!has_record_) return false;
  const PageContent* pc = loaded_leaf_on_top();
  if (!pc) return false;
  CellFront front;
  LocalPayload p;
  if (read_cell_payload(*pc, static_cast<std::size_t>(stack_[depth_].idx), pager_->usable_space(), front, p) !=
          CellFault::None ||
      p.first_overflow) {
    return false;
  }
  out = p.local;
  return true;
}

EngineResult<const ImmutableRecord*> BTreeCursor::record() {
  std::span<const std::uint8_t> bytes;
  if (!leaf_payload_in_place(bytes)) {
    MERIDRA_TRY(auto whole, payload());
    bytes = whole;
  }
  // A statement reads a row column by column, each time asking for the record: it is decoded once
  // while the payload stays what was decoded. Payload bytes read from elsewhere (the next row of a
  // scan) are decoded without comparing; from the same place they are compared whole, so that a cell
  // rewritten in place by another cursor is decoded again.
  const std::span<const std::uint8_t> decoded = record_buffer_.payload();
  if (record_decoded_ && bytes.data() == decoded_from_ && decoded.size() == bytes.size() &&
      (bytes.empty() || std::memcmp(decoded.data(), bytes.data(), bytes.size()) == 0)) {
    return &record_buffer_;
  }
  record_decoded_ = false;
  MERIDRA_CHECK(read_record(bytes, record_buffer_));
  record_decoded_ = true;
  decoded_from_ = bytes.data();
  return &record_buffer_;
}

EngineResult<bool> BTreeCursor::is_empty() {
  MERIDRA_TRY(PageRef root, pager_->read_page(root_page_));
  MERIDRA_TRY(PageContent * pc, root->contents_or_err());
  MERIDRA_CHECK(pc->page_type());
  return pc->cell_count() == 0 && pc->is_leaf();
}

EngineResult<std::uint64_t> BTreeCursor::count() {
  if (mv_cursor_) return Err{EngineError::internal("count is not supported on multi-version cursors")};
  // Leaves hold the entries of a table; an index also keeps entries on its interior pages.
  std::uint64_t total = 0;
  saved_ = Saved::None;
  MERIDRA_CHECK(move_to_root());
  while (true) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const std::int32_t n = pc->cell_count();
    Level& top = stack_[depth_];
    if (pc->is_leaf()) {
      total += static_cast<std::uint64_t>(n);
    } else if (top.idx < n) {
      if (top.idx == -1 && !is_table_type(*pc->page_type())) total += static_cast<std::uint64_t>(n);
      const std::int32_t i = ++top.idx;
      if (i < n) {
        MERIDRA_TRY(std::uint32_t child, left_child_at(*pc, static_cast<std::size_t>(i)));
        MERIDRA_CHECK(push(child, -1));
      } else {
        MERIDRA_CHECK(push(*pc->rightmost_pointer(), -1));
      }
      continue;
    }
    if (depth_ == 0) break;
    pop();
  }
  has_record_ = false;
  return total;
}

}  // namespace quorl::core
