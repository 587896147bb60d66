#include "sql/core/api/schema_load.hpp"

namespace quorl {

// Stand-in until connections can run queries.
EngineStatus load_schema_at_open(const std::shared_ptr<Database>&) { return meridra::common::Unit{}; }

}  // namespace quorl
