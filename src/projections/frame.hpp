// The projection construction frame: how a computed projection state becomes an OperationSetup.
//
// A state S is a plain immutable record with
//   std::string fmt() const;                                         debug text
//   engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;   (lam, phi) -> (x, y), unit ellipsoid
// and optionally
//   engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;   without it: kind NoInverseOp, has_inverse false
//   static constexpr bool kHasInverse = ...;                          overrides has_inverse
//   bool has_inverse() const;                                         overrides it per state
//   engine::OpResult<DualPair> fwd_dual(Dual lam, Dual phi) const;   companion forms; without them kind NotSupported
//   engine::OpResult<DualPair> inv_dual(Dual x, Dual y) const;
// The 3-D and 4-D forms run the 2-D formula and copy z and t.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/core/ad_projection.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

template <class S>
concept StateHasInverse = requires(const S& s, engine::Coord2 c) { s.inv(c); };
template <class S>
concept StateHasInverseFlag = requires(const S& s) {
  { s.has_inverse() } -> std::convertible_to<bool>;
};
// A state with kernels over arrays: fwd_block/inv_block(x, y, state, n, failed) and block_error().
template <class S>
concept StateHasBlocks = requires(const S& s, double* p, std::uint8_t* b, std::size_t n) {
  s.fwd_block(p, p, b, n, b);
  s.inv_block(p, p, b, n, b);
  S::block_error();
};
// One point through a state's block kernel as a block of one, so that the point road gives the bits of
// the batch road; a point the kernel reports failed gets S::block_error().
template <StateHasBlocks S>
engine::OpResult<engine::Coord2> point_by_block(const S& s, engine::Coord2 c, bool inverse) {
  std::uint8_t state = 0, failed = 0;
  if (inverse) {
    s.inv_block(&c.x, &c.y, &state, 1, &failed);
  } else {
    s.fwd_block(&c.x, &c.y, &state, 1, &failed);
  }
  if (failed) return common::Err{S::block_error()};
  return c;
}
// The block form of a point formula, for the states whose kernels leave a case to it: each active point
// through `point` (Coord2 -> OpResult<Coord2>); failed[i] is 1 where it fails, else 0.
template <class F>
void points_one_by_one(F point, double* x, double* y, const std::uint8_t* state, std::size_t n, std::uint8_t* failed) {
  for (std::size_t i = 0; i < n; ++i) {
    failed[i] = 0;
    if (state[i] != 0) continue;
    const engine::OpResult<engine::Coord2> r = point(engine::Coord2{x[i], y[i]});
    if (!r.ok()) {
      failed[i] = 1;
      continue;
    }
    x[i] = r->x;
    y[i] = r->y;
  }
}

template <class S>
concept StateHasFwdDual = requires(const S& s, engine::Dual d) { s.fwd_dual(d, d); };
template <class S>
concept StateHasInvDual = requires(const S& s, engine::Dual d) { s.inv_dual(d, d); };

// The error of a missing direction (kind NoInverseOp) and of a missing dual form (kind NotSupported).
engine::OpError no_inverse_error();
engine::OpError not_supported_error();

template <class S>
class ProjectionOp final : public engine::CoordOperation {
 public:
  explicit ProjectionOp(S state) : s_(std::move(state)) {}
  const S& state() const noexcept { return s_; }

  std::string fmt() const override { return s_.fmt(); }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 c) const override { return s_.fwd(c); }
  engine::OpResult<engine::Coord2> inv(engine::Coord2 c) const override {
    if constexpr (StateHasInverse<S>) {
      return s_.inv(c);
    } else {
      return common::Err{no_inverse_error()};
    }
  }
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override {
    MERIDRA_TRY(engine::Coord2 r, s_.fwd(engine::Coord2{c.x, c.y}));
    return engine::Coord3{r.x, r.y, c.z};
  }
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override {
    MERIDRA_TRY(engine::Coord2 r, inv(engine::Coord2{c.x, c.y}));
    return engine::Coord3{r.x, r.y, c.z};
  }
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override {
    MERIDRA_TRY(engine::Coord2 r, s_.fwd(engine::Coord2{c.x, c.y}));
    return engine::Coord4{r.x, r.y, c.z, c.t};
  }
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override {
    MERIDRA_TRY(engine::Coord2 r, inv(engine::Coord2{c.x, c.y}));
    return engine::Coord4{r.x, r.y, c.z, c.t};
  }
  void fwd_block(engine::CoordBlock& b) const override {
    if constexpr (StateHasBlocks<S>) {
      run_block(b, false);
    } else {
      engine::CoordOperation::fwd_block(b);
    }
  }
  void inv_block(engine::CoordBlock& b) const override {
    if constexpr (StateHasBlocks<S>) {
      run_block(b, true);
    } else {
      engine::CoordOperation::inv_block(b);
    }
  }
  bool has_inverse() const override {
    if constexpr (StateHasInverseFlag<S>) {
      return s_.has_inverse();
    } else if constexpr (requires { S::kHasInverse; }) {
      return S::kHasInverse;
    } else {
      return StateHasInverse<S>;
    }
  }

 private:
  // The state's kernel over the block's x and y, kBlockSize points at a time; z and t pass through.
  void run_block(engine::CoordBlock& b, bool inverse) const {
    std::uint8_t failed[engine::kBlockSize];
    auto* state = reinterpret_cast<std::uint8_t*>(b.state);
    for (std::size_t i = 0; i < b.n; i += engine::kBlockSize) {
      const std::size_t count = std::min(engine::kBlockSize, b.n - i);
      if (inverse) {
        s_.inv_block(b.x + i, b.y + i, state + i, count, failed);
      } else {
        s_.fwd_block(b.x + i, b.y + i, state + i, count, failed);
      }
      for (std::size_t k = 0; k < count; ++k) {
        if (b.active(i + k) && failed[k]) b.fail(i + k, S::block_error());
      }
    }
  }

  S s_;
};

template <class S>
class AdProjectionOf final : public engine::AdProjection {
 public:
  explicit AdProjectionOf(S state) : s_(std::move(state)) {}
  const S& state() const noexcept { return s_; }

  std::string fmt() const override { return s_.fmt(); }
  engine::OpResult<engine::DualPair> fwd_dual(engine::Dual lam, engine::Dual phi) const override {
    if constexpr (StateHasFwdDual<S>) {
      return s_.fwd_dual(lam, phi);
    } else {
      return common::Err{not_supported_error()};
    }
  }
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const override {
    if constexpr (StateHasInvDual<S>) {
      return s_.inv_dual(x, y);
    } else {
      return common::Err{not_supported_error()};
    }
  }

 private:
  S s_;
};

// A projection built from its state, with a companion (a second copy of the state): no overrides,
// Radians -> Classic, not latlong, `over` not set.
template <class S>
engine::OperationSetup from_state(S state) {
  engine::OperationSetup setup;
  setup.ad = std::make_shared<const AdProjectionOf<S>>(state);
  setup.operation = std::make_unique<ProjectionOp<S>>(std::move(state));
  return setup;
}

// A projection without companion: no overrides, Radians -> Classic, not latlong, `over` not set.
template <class S>
engine::OperationSetup boxed(S state) {
  engine::OperationSetup setup;
  setup.operation = std::make_unique<ProjectionOp<S>>(std::move(state));
  return setup;
}

}  // namespace meridra::projections
