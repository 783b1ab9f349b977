// Measurements of the dense simulator that skip what is known to be zero.
//
// A collapse leaves every amplitude off its outcome at exactly (0.0, 0.0),
// and they stay so until something other than a measurement touches the
// list. So the simulator keeps the collapses of consecutive measurements
// pending instead of writing them: the positions they fixed with their
// outcomes, and the scales owed to the survivors (the indices that agree
// with every fixed position), in the order they were drawn. A measurement
// sums its weight over the survivors alone, each scaled in a register as the
// collapses would have left it, and the list is written once (settle), when
// something else needs it; at the end of a run nothing does.
//
// The bits are those of a sum and a collapse pass per measurement: the
// weight keeps the plain sum's grouping (sum_over_set_half), an exact zero
// adds nothing to a sum of squares, a survivor is multiplied by the same
// scales in the same order, and the settled zeros are the zeros the
// collapses would have written.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "fenn/src/math/complex_math.hpp"
#include "fenn/src/runtime/worker_pool.hpp"

namespace fenn::dense {

// The weight of outcome 1 at a position is a sum over the 2^(n-1) indices
// whose bit there is set, numbered j = 0, 1, ... in index order:
// body(begin, end, sum) adds the squared magnitudes of numbers begin to
// end - 1 to `sum` one after the other, and the ranges' partial sums are
// joined in the pool's fixed tree. The plain sum and the one that skips
// known zeros both go through here, so their additions are grouped alike.
template <class Body>
double sum_over_set_half(unsigned qubits, const Body& body) {
  return runtime::parallel_reduce((uint64_t{1} << qubits) >> 1, 0.0, body,
                                  [](double x, double y) { return x + y; });
}

// The j-th index whose bit `bit` (a power of two) is set.
inline uint64_t set_half_index(uint64_t j, uint64_t bit) noexcept {
  return ((j & ~(bit - 1)) << 1) | bit | (j & (bit - 1));
}

class PendingCollapses {
 public:
  // Scales kept before a settle; more than one per position only when a
  // position is measured again.
  static constexpr unsigned kMostScales = 64;

  bool empty() const noexcept { return !pending_; }
  bool full() const noexcept { return count_ == kMostScales; }

  // One collapse alone: its position, outcome and scale.
  bool single() const noexcept { return pending_ && !several_; }
  uint64_t single_position() const noexcept { return static_cast<uint64_t>(std::countr_zero(fixed_)); }
  bool single_outcome() const noexcept { return outcomes_ != 0; }
  double single_scale() const noexcept { return count_ == 0 ? 1.0 : scales_[0]; }

  // The collapse of `position` onto `outcome`, the survivors multiplied by
  // `scale`. Needs room (not full()).
  void add(uint64_t position, bool outcome, double scale) noexcept;

  // True when one position was collapsed onto both outcomes: every
  // amplitude is zero.
  bool none_survive() const noexcept { return contradicted_; }
  uint64_t fixed() const noexcept { return fixed_; }
  uint64_t outcomes() const noexcept { return outcomes_; }
  bool unscaled() const noexcept { return count_ == 0; }

  // Multiplies both parts of each of `count` amplitudes by the owed scales,
  // in the order of the collapses.
  void scale(Amplitude* amplitudes, uint64_t count) const noexcept;
  Amplitude scaled(Amplitude a) const noexcept {
    for (unsigned k = 0; k < count_; ++k) a = fenn::scale(scales_[k], a);
    return a;
  }

 private:
  bool pending_ = false;
  bool contradicted_ = false;
  uint64_t fixed_ = 0;
  uint64_t outcomes_ = 0;
  bool several_ = false;
  unsigned count_ = 0;  // of scales
  std::array<double, kMostScales> scales_{};
};

// The weight of outcome 1 at `position` in the list of 2^qubits amplitudes
// with the pending collapses applied: the same bits as the sum over the
// whole set half of the collapsed list, reading only the survivors.
double weight_of_one(const Amplitude* list, unsigned qubits, uint64_t position,
                     const PendingCollapses& pending);

// Writes the pending collapses into the list in one pass (every survivor
// scaled, every other amplitude (0.0, 0.0)) and forgets them.
void settle(Amplitude* list, unsigned qubits, PendingCollapses& pending);

}  // namespace fenn::dense
