// Insn: one instruction of a program, a tagged union of the 132 operand records expanded from
// insn_list.hpp (insn::Init .. insn::RequireTreeUnread); the variant index is the opcode. Also the handler
// signature InsnFunction, its step result, and the handler table that maps every opcode to its handler.
// Instructions are plain data: cloneable, never changed after the program is built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "sql/core/error.hpp"
#include "sql/core/vdbe/insn_list.hpp"
#include "sql/core/vdbe/operands.hpp"

namespace quorl::core {
class Pager;
class MvccStore;
}  // namespace quorl::core

namespace quorl::core::vdbe {

class Program;
class ProgramState;

namespace insn {
#define QUORL_VDBE_FIELD_DECL(type, name) type name;
#define QUORL_VDBE_STRUCT(Name, handler, fields) \
  struct Name {                                  \
    fields                                       \
  };
QUORL_VDBE_INSNS(QUORL_VDBE_STRUCT, QUORL_VDBE_FIELD_DECL)
#undef QUORL_VDBE_STRUCT
#undef QUORL_VDBE_FIELD_DECL
}  // namespace insn

// The opcodes, in instruction-list order.
enum class Opcode : std::uint8_t {
#define QUORL_VDBE_OPCODE(Name, handler, fields) Name,
  QUORL_VDBE_INSNS(QUORL_VDBE_OPCODE, )
#undef QUORL_VDBE_OPCODE
};

namespace detail {
template <class First, class... Rest>
struct DropFirst {
  using Variant = std::variant<Rest...>;
};
}  // namespace detail

#define QUORL_VDBE_ALTERNATIVE(Name, handler, fields) , insn::Name
using InsnVariant = detail::DropFirst<void QUORL_VDBE_INSNS(QUORL_VDBE_ALTERNATIVE, )>::Variant;
#undef QUORL_VDBE_ALTERNATIVE

inline constexpr std::size_t kOpcodeCount = std::variant_size_v<InsnVariant>;
static_assert(kOpcodeCount == 132, "the instruction set has 132 instructions");

// What a handler tells the interpreter loop.
enum class InsnFunctionStepResult : std::uint8_t { Done = 0, IO = 1, Row = 2, Interrupt = 3, Busy = 4, Step = 5 };

class Insn;
using PagerRef = std::shared_ptr<Pager>;
using MvccStoreRef = std::shared_ptr<MvccStore>;
using HandlerResult = EngineResult<InsnFunctionStepResult>;
// A handler: (program, state, the instruction, the pager of the main database, the optional
// multi-version store). The instruction is always of the handler's own variant.
using InsnFunction = HandlerResult (*)(const Program&, ProgramState&, const Insn&, const PagerRef&,
                                       const MvccStoreRef&);

namespace detail {
// Whether T is one of the operand records (each converts to an Insn of its own opcode).
template <class T, class V>
struct IsAlternative;
template <class T, class... Alts>
struct IsAlternative<T, std::variant<Alts...>> : std::bool_constant<(std::is_same_v<T, Alts> || ...)> {};
}  // namespace detail

class Insn {
 public:
  template <class T, class = std::enable_if_t<detail::IsAlternative<std::remove_cvref_t<T>, InsnVariant>::value>>
  Insn(T&& alternative)  // NOLINT: every operand record converts
      : v_(std::in_place_type<std::remove_cvref_t<T>>, std::forward<T>(alternative)) {}
  // Copying, moving and destroying run over all 132 alternatives: compiled once, in insn.cpp.
  Insn(const Insn& other);
  Insn(Insn&& other) noexcept;
  Insn& operator=(const Insn& other);
  Insn& operator=(Insn&& other) noexcept;
  ~Insn();

  Opcode opcode() const noexcept { return static_cast<Opcode>(v_.index()); }
  // The variant's name ("Goto").
  const char* name() const noexcept;
  // The variant name with its fields in declared order: "Goto { target_pc: Label(3) }".
  std::string debug() const;
  // The handler of the opcode; never fails.
  InsnFunction handler() const noexcept;

  const InsnVariant& variant() const noexcept { return v_; }
  InsnVariant& variant() noexcept { return v_; }
  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&v_);
  }
  // The record of variant T; any other variant is the broken invariant "unexpected Insn {debug}".
  template <class T>
  const T& expect() const {
    if (const T* p = std::get_if<T>(&v_)) return *p;
    unexpected();
  }

  // Calls f(name, field) for every branch operand, in declared order (label resolution, EXPLAIN).
  void for_each_branch(const std::function<void(const char*, BranchOffset&)>& f);

 private:
  [[noreturn]] void unexpected() const;
  InsnVariant v_;
};

const char* opcode_name(Opcode op) noexcept;
InsnFunction opcode_handler(Opcode op) noexcept;

}  // namespace quorl::core::vdbe
