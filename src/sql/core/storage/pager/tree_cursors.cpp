/*
 * Threads the open cursors on a doubly linked list through their own link fields, so adding and
 * removing allocate nothing and need no search.
 */
#include "sql/core/storage/pager/tree_cursors.hpp"

namespace quorl::core {

void TreeCursors::add(TreeCursor& c) {
  c.prev_ = nullptr;
  c.next_ = head_;
  if (head_) head_->prev_ = &c;
  head_ = &c;
}

void TreeCursors::remove(TreeCursor& c) {
  // A cursor without a predecessor is the head, so the head moves on instead.
  if (c.prev_) c.prev_->next_ = c.next_;
  else head_ = c.next_;
  if (c.next_) c.next_->prev_ = c.prev_;
  c.prev_ = c.next_ = nullptr;
}

void TreeCursors::before_write(std::uint32_t root, const TreeCursor& writer) {
  for (TreeCursor* c = head_; c; c = c->next_) {
    if (c != &writer && c->root_ == root) c->keep_place();
  }
}

void TreeCursors::before_rollback() {
  for (TreeCursor* c = head_; c; c = c->next_) c->keep_place();
}

}  // namespace quorl::core
