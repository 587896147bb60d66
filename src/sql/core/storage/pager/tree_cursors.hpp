// TreeCursors: the cursors open on the b-trees of one pager, that is of one connection's view of one
// database: those of every statement of the connection, a trigger's and a statement stepped between the
// steps of another among them. A write to a tree moves entries between its pages, frees pages and takes
// others, and a rollback puts other contents under every page; a cursor that kept its path of pages
// through either would read entries twice, skip them, or read pages that are no longer its tree's. So
// before a write, every other cursor on the written tree, and before a rollback every cursor, keeps its
// place as the key of the entry it stands on and lets the path go; it seeks the key again when next used.
// Thread-safety: the pager's; one thread at a time.
#pragma once

#include <cstdint>

namespace quorl::core {

class TreeCursors;

// A cursor as the list knows it: the tree it is open on, and how it keeps its place.
class TreeCursor {
 public:
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;

  // Keeps the cursor's place as the key of the entry it stands on (a cursor on no entry keeps that),
  // and lets go of the path. Fails never: a key that cannot be read (a damaged page) is the error of
  // the cursor's next use.
  virtual void keep_place() = 0;

 protected:
  explicit TreeCursor(std::uint32_t root) : root_(root) {}
  ~TreeCursor() = default;

 private:
  friend class TreeCursors;
  std::uint32_t root_;
  TreeCursor* prev_ = nullptr;
  TreeCursor* next_ = nullptr;
};

class TreeCursors {
 public:
  TreeCursors() = default;
  TreeCursors(const TreeCursors&) = delete;
  TreeCursors& operator=(const TreeCursors&) = delete;

  // requires: `c` is in no list; it stays in this one until removed, which it must be before it ends.
  void add(TreeCursor& c);
  // requires: `c` is in this list.
  void remove(TreeCursor& c);
  // Before `writer` writes tree `root`: every other cursor on that tree keeps its place.
  void before_write(std::uint32_t root, const TreeCursor& writer);
  // Before the pages take other contents (a rollback): every cursor keeps its place.
  void before_rollback();

 private:
  TreeCursor* head_ = nullptr;
};

}  // namespace quorl::core
