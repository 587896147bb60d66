/*
 * Renders an aggregate's accumulator as diagnostic text by visiting whichever alternative its
 * variant holds. Two helpers serve the pairs with the same state: the sums behind Avg and Sum, and
 * the optional best value behind Max and Min.
 */
#include "sql/core/vdbe/agg_context.hpp"

#include "common/overloaded.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core::vdbe {

namespace {
std::string sum_debug(const char* name, const SumAccumulator& s) {
  // The flag decides which of the two sums counts; the other field is not shown. An integer sum of
  // 7 over 2 values prints as "Sum(7, count 2)".
  return std::string(name) + "(" + (s.is_real ? debug_float(s.real) : std::to_string(s.integer)) + ", count " +
         std::to_string(s.count) + ")";
}
std::string best_debug(const char* name, const std::optional<Value>& v) {
  return std::string(name) + "(" + (v ? "Some(" + v->debug() + ")" : "None") + ")";
}
}  // namespace

std::string AggContext::debug() const {
  // The visitor needs a lambda for each alternative of Storage, so adding an aggregate there
  // without one here fails to compile.
  return std::visit(meridra::common::Overloaded{
                        [](const Avg& a) { return sum_debug("Avg", a.sum); },
                        [](const Sum& s) { return sum_debug("Sum", s.sum); },
                        [](const Count& c) { return "Count(" + std::to_string(c.count) + ")"; },
                        [](const Max& m) { return best_debug("Max", m.best); },
                        [](const Min& m) { return best_debug("Min", m.best); },
                        [](const GroupConcat& g) { return "GroupConcat(" + debug_quoted(g.text) + ")"; },
                        [](const JsonGroup& j) { return "JsonGroup(" + debug_bytes(j.bytes) + ")"; },
                        [](const External& e) {
                          return std::string("External(") + (e.finalized ? e.finalized->debug() : "running") + ")";
                        },
                    },
                    v_);
}

}  // namespace quorl::core::vdbe
