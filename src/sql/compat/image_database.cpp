/*
 * Opens databases over an image in memory and wraps each in a CompatConnection.
 * SharedImage::connect reads the schema once, then opens each connection with that schema and one
 * common program cache; connect_image_copy uses neither. Both end in connected, which turns engine
 * errors into Execution errors and attaches the built-in functions.
 */
#include "sql/compat/image_database.hpp"

#include <mutex>

#include "sql/core/api/database.hpp"
#include "sql/core/api/program_cache.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace strellum {
namespace {

using meridra::common::Err;

CompatError execution(const StrellumError& e) { return CompatError(CompatError::Kind::Execution, e.to_string()); }

// Every connection of the system carries the UUID and date-time functions, these ones included.
CompatResult<CompatConnection> connected(const quorl::EngineResult<std::shared_ptr<quorl::Database>>& database,
                                         std::string label) {
  if (!database.ok()) return Err{execution(StrellumError::from_engine(database.error()))};
  StrellumResult<Connection> connection = connect(*database, quorl::core::builtin_extensions());
  if (!connection.ok()) return Err{execution(connection.error())};
  return CompatConnection(std::move(label), std::move(*connection));
}

}  // namespace

struct SharedImage::State {
  std::span<const std::uint8_t> image;
  std::shared_ptr<quorl::ProgramCache> programs = std::make_shared<quorl::ProgramCache>();
  std::once_flag schema_read;
  // The schema of the first open, or the reason it failed: the bytes never change, nor does either.
  std::shared_ptr<const quorl::core::Schema> schema;
  // Set at most once, while the schema is read; from then on each connect returns this same error
  // without trying the image again.
  std::optional<CompatError> failure;
};

SharedImage::SharedImage(std::span<const std::uint8_t> image) : state_(std::make_unique<State>()) {
  state_->image = image;
}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
SharedImage::~SharedImage() = default;

CompatResult<CompatConnection> SharedImage::connect(std::string label) const {
  State& s = *state_;
  // Concurrent first callers wait here until one has finished. After that schema and failure are
  // only read, so the code below needs no lock. The database opened in the lambda is released at
  // its end, while the shared pointer keeps the schema.
  std::call_once(s.schema_read, [&s] {
    auto database = quorl::Database::open_over_image(s.image);
    if (!database.ok()) {
      s.failure = execution(StrellumError::from_engine(database.error()));
    } else if (!(s.schema = (*database)->schema().read())) {
      // Reached when the image opens but reading its schema gives null; without a recorded failure
      // the open below would be handed that null schema.
      s.failure = CompatError(CompatError::Kind::Execution, "the image's schema cannot be read");
    }
  });
  if (s.failure) return Err{*s.failure};
  return connected(quorl::Database::open_over_image(s.image, s.schema, s.programs), std::move(label));
}

CompatResult<CompatConnection> connect_image_copy(std::span<const std::uint8_t> image, std::string label) {
  return connected(quorl::Database::open_from_memory(image), std::move(label));
}

}  // namespace strellum
