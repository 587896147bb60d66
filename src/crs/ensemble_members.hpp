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
#include <vector>

#include "crs/identifier.hpp"

namespace meridra::crs {

struct EnsembleMember {
  std::string name;
  std::optional<Identifier> identifier;
  bool operator==(const EnsembleMember&) const = default;
};

class EnsembleMembers {
 public:
  using const_iterator = std::vector<EnsembleMember>::const_iterator;

  EnsembleMembers() = default;
  EnsembleMembers(std::initializer_list<EnsembleMember> members);  // NOLINT: a list of members is one
  explicit EnsembleMembers(std::vector<EnsembleMember> members);

  const_iterator begin() const noexcept { return list().begin(); }
  const_iterator end() const noexcept { return list().end(); }
  std::size_t size() const noexcept { return list().size(); }
  bool empty() const noexcept { return list().empty(); }
  // requires: i < size() (front: not empty).
  const EnsembleMember& operator[](std::size_t i) const { return list()[i]; }
  const EnsembleMember& front() const { return list().front(); }

  // A list with one member more, copied from this one: build a long list as a vector and hand it over
  // whole instead.
  void push_back(EnsembleMember member);
  void clear() noexcept { members_.reset(); }

  bool operator==(const EnsembleMembers& other) const noexcept;

 private:
  const std::vector<EnsembleMember>& list() const noexcept;
  // Never written after it is made: a count of holders of one would not say that no other thread still
  // reads it (the count of a copy dropped on another thread is read without ordering its reads before).
  std::shared_ptr<const std::vector<EnsembleMember>> members_;  // none: no members
};

}  // namespace meridra::crs
