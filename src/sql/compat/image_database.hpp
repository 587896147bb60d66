// Read-only databases over an image held in memory, as the CRS database access opens them: each comes as
// a connection of this layer carrying the system's built-in functions (UUID, date and time).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sql/compat/compat_connection.hpp"

namespace strellum {

// A constant image opened again and again, read in place (a page is copied only if written, which a
// read-only connection never does). The first open reads its schema and statistics, which every later
// open takes as they are, and the SELECT programs compiled on one connection serve the others: an open is
// cheap and so is a text seen before. Thread-safe. requires: the bytes outlive the object and never change.
class SharedImage {
 public:
  explicit SharedImage(std::span<const std::uint8_t> image);
  ~SharedImage();
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  // A new connection on its own database over the image; Execution with the engine's text when the image
  // cannot be opened or read.
  CompatResult<CompatConnection> connect(std::string label) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A connection on a private copy of an image; Execution with the engine's text when it is no database.
CompatResult<CompatConnection> connect_image_copy(std::span<const std::uint8_t> image, std::string label);

}  // namespace strellum
