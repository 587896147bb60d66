// The members of a datum ensemble: a list that the copies of a CRS share. An ensemble such as ETRS89's
// lists some sixty realizations by name, which every copy of a CRS on it (the CRS read from a text, its
// form with database codes, the sides a transformer keeps) would otherwise copy one by one. Storage once
// shared is never written again: a change builds the new list whole and hands it over, so a list never
// changes under another copy, whichever thread holds or drops it meanwhile; two lists are equal when their
// members are. Concurrent reads are safe; a change needs the caller to keep other threads away from this
// object (not from its copies).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crs/identifier.hpp"

namespace meridra::crs {

// A member as it is given to a list (owning its name).
struct EnsembleMember {
  std::string name;
  std::optional<Identifier> identifier;
  bool operator==(const EnsembleMember&) const = default;
};

class EnsembleMembers {
 public:
  // A member as the list holds it: its name views the list's one buffer of names, so that a list of sixty
  // members is a few allocations rather than one for each name. Valid while a copy of the list lives.
  struct Entry {
    std::string_view name;
    std::optional<Identifier> identifier;
    bool operator==(const Entry&) const = default;
  };
  using const_iterator = std::vector<Entry>::const_iterator;

  // Makes a list from names viewed elsewhere (a text being read): each name is copied once, into the
  // list's buffer, when it is added, and its entry made then, viewing it there.
  class Builder {
   public:
    explicit Builder(std::size_t expected_members);
    // The entries view the builder's own room until finish: it stays where it is made.
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    void add(std::string_view name, std::optional<Identifier> identifier);
    // A member of a name alone (as most texts list them).
    void add(std::string_view name);
    EnsembleMembers finish() &&;

   private:
    // The entries made so far view `from`'s bytes; they are turned to the same places in `to`.
    void move_views(const char* from, const char* to);
    std::string names_;
    std::vector<Entry> entries_;
  };

  EnsembleMembers() = default;
  EnsembleMembers(std::initializer_list<EnsembleMember> members);  // NOLINT: a list of members is one
  explicit EnsembleMembers(const std::vector<EnsembleMember>& members);

  const_iterator begin() const noexcept { return list().begin(); }
  const_iterator end() const noexcept { return list().end(); }
  std::size_t size() const noexcept { return list().size(); }
  bool empty() const noexcept { return list().empty(); }
  // requires: i < size() (front: not empty).
  const Entry& operator[](std::size_t i) const { return list()[i]; }
  const Entry& front() const { return list().front(); }

  // A list with one member more, copied from this one: build a long list with a Builder instead.
  void push_back(const EnsembleMember& member);
  void clear() noexcept { members_.reset(); }

  bool operator==(const EnsembleMembers& other) const noexcept;

 private:
  struct Storage {
    std::string names;
    std::vector<Entry> entries;
  };
  const std::vector<Entry>& list() const noexcept;
  // Never written after it is made: a count of holders of one would not say that no other thread still
  // reads it (the count of a copy dropped on another thread is read without ordering its reads before).
  std::shared_ptr<const Storage> members_;  // none: no members
};

}  // namespace meridra::crs
