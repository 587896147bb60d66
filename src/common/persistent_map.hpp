// PersistentMap: a map from text keys to values whose copies share every entry. A copy costs one pointer;
// a change (set, erase) copies only the path from the root to the entry it touches, so a holder of an
// older copy keeps seeing the map as it was. Entries are kept in a treap ordered by key, each node's
// priority a hash of its key: the tree's shape depends on the set of keys alone, its expected depth is
// logarithmic, and a walk visits the keys in ascending byte order.
//
// The read interface is that of a const std::unordered_map (find, contains, count, at, begin/end with
// pairs of key and value); changes go through set, update and erase. Iterators stay valid while the map
// they came from is not changed. A map is used by one thread at a time; copies may be used by others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meridra::common {

template <typename V>
class PersistentMap {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<const std::string, V>;

 private:
  struct Node;
  using NodePtr = std::shared_ptr<const Node>;
  struct Node {
    std::shared_ptr<const value_type> entry;
    std::uint64_t priority = 0;
    NodePtr left;
    NodePtr right;
  };

 public:
  // A walk in ascending key order. An iterator that find gave knows only its node; its first step
  // finds the way back from the root.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PersistentMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return *current_->entry; }
    pointer operator->() const { return current_->entry.get(); }
    const_iterator& operator++() {
      if (path_.empty()) rebuild_path();
      const Node* node = path_.back();
      path_.pop_back();
      push_leftmost(node->right.get());
      current_ = path_.empty() ? nullptr : path_.back();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.current_ == b.current_; }

   private:
    friend class PersistentMap;
    const_iterator(const Node* root, const Node* current) : root_(root), current_(current) {}

    void push_leftmost(const Node* node) {
      for (; node; node = node->left.get()) path_.push_back(node);
    }
    // The ancestors whose key follows the current one, nearest last, then the current node itself.
    void rebuild_path() {
      const std::string& key = current_->entry->first;
      for (const Node* node = root_; node && node != current_;) {
        if (key < node->entry->first) {
          path_.push_back(node);
          node = node->left.get();
        } else {
          node = node->right.get();
        }
      }
      path_.push_back(current_);
    }

    const Node* root_ = nullptr;
    const Node* current_ = nullptr;
    std::vector<const Node*> path_;  // empty until needed for an iterator made by find
  };
  using iterator = const_iterator;

  PersistentMap() = default;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const_iterator begin() const {
    const_iterator it(root_.get(), nullptr);
    it.push_leftmost(root_.get());
    it.current_ = it.path_.empty() ? nullptr : it.path_.back();
    return it;
  }
  const_iterator end() const { return const_iterator(root_.get(), nullptr); }

  const_iterator find(std::string_view key) const { return const_iterator(root_.get(), find_node(key)); }
  bool contains(std::string_view key) const { return find_node(key) != nullptr; }
  std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  // The value of `key`, null when absent.
  const V* get(std::string_view key) const {
    const Node* node = find_node(key);
    return node ? &node->entry->second : nullptr;
  }
  const V& at(std::string_view key) const {
    const V* value = get(key);
    if (!value) throw std::out_of_range("PersistentMap::at: no such key");
    return *value;
  }

  // Gives `key` the value `value`, adding the key when absent.
  void set(std::string key, V value) {
    const std::uint64_t priority = priority_of(key);
    auto entry = std::make_shared<const value_type>(std::move(key), std::move(value));
    bool added = false;
    root_ = insert(root_, entry, priority, added);
    if (added) ++size_;
  }
  // Gives `key` the value `change` makes of a copy of its value (of a default value when absent).
  template <typename Change>
  void update(std::string key, Change&& change) {
    const V* old = get(key);
    V value = old ? *old : V{};
    std::forward<Change>(change)(value);
    set(std::move(key), std::move(value));
  }
  // Removes `key`; 1 when it was there, else 0.
  std::size_t erase(std::string_view key) {
    bool removed = false;
    root_ = remove(root_, key, removed);
    if (!removed) return 0;
    --size_;
    return 1;
  }
  void clear() noexcept {
    root_.reset();
    size_ = 0;
  }

  // Removes every entry for which `pred(entry)` holds; the number removed.
  template <typename Pred>
  friend std::size_t erase_if(PersistentMap& map, Pred pred) {
    std::vector<std::string> doomed;
    for (const value_type& entry : map) {
      if (pred(entry)) doomed.push_back(entry.first);
    }
    for (const std::string& key : doomed) map.erase(key);
    return doomed.size();
  }

 private:
  static std::uint64_t priority_of(std::string_view key) {
    // The key's hash, mixed so that keys alike in their hash's low bits still spread (splitmix64).
    std::uint64_t x = std::hash<std::string_view>{}(key) + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }

  static NodePtr make(std::shared_ptr<const value_type> entry, std::uint64_t priority, NodePtr left, NodePtr right) {
    return std::make_shared<const Node>(Node{std::move(entry), priority, std::move(left), std::move(right)});
  }

  const Node* find_node(std::string_view key) const {
    const Node* node = root_.get();
    while (node) {
      const int order = key.compare(node->entry->first);
      if (order == 0) return node;
      node = order < 0 ? node->left.get() : node->right.get();
    }
    return nullptr;
  }

  static NodePtr insert(const NodePtr& node, const std::shared_ptr<const value_type>& entry, std::uint64_t priority,
                        bool& added) {
    if (!node) {
      added = true;
      return make(entry, priority, nullptr, nullptr);
    }
    const int order = entry->first.compare(node->entry->first);
    if (order == 0) return make(entry, node->priority, node->left, node->right);
    if (order < 0) {
      NodePtr left = insert(node->left, entry, priority, added);
      if (left->priority > node->priority) {
        // The new node rises above this one: a right rotation.
        return make(left->entry, left->priority, left->left,
                    make(node->entry, node->priority, left->right, node->right));
      }
      return make(node->entry, node->priority, std::move(left), node->right);
    }
    NodePtr right = insert(node->right, entry, priority, added);
    if (right->priority > node->priority) {
      return make(right->entry, right->priority, make(node->entry, node->priority, node->left, right->left),
                  right->right);
    }
    return make(node->entry, node->priority, node->left, std::move(right));
  }

  // The tree of every key of `a` and `b`, each key of `a` before every key of `b`.
  static NodePtr join(const NodePtr& a, const NodePtr& b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) return make(a->entry, a->priority, a->left, join(a->right, b));
    return make(b->entry, b->priority, join(a, b->left), b->right);
  }

  static NodePtr remove(const NodePtr& node, std::string_view key, bool& removed) {
    if (!node) return node;
    const int order = key.compare(node->entry->first);
    if (order == 0) {
      removed = true;
      return join(node->left, node->right);
    }
    if (order < 0) {
      NodePtr left = remove(node->left, key, removed);
      if (!removed) return node;
      return make(node->entry, node->priority, std::move(left), node->right);
    }
    NodePtr right = remove(node->right, key, removed);
    if (!removed) return node;
    return make(node->entry, node->priority, node->left, std::move(right));
  }

  NodePtr root_;
  std::size_t size_ = 0;
};

}  // namespace meridra::common
