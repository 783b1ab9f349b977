// hypot(x, y) with exactly the bits of the C library's, computed inline for
// nearly every pair and left to the library only for the rare ones (parts
// near the ends of the exponent range, infinities, not-a-number values).
// The same operations serve the vectorised block forms (magnitude.cpp), one
// lane per double here.
#pragma once

#include <cmath>

namespace fenn::math {

namespace scalar {

using Lanes = double;
using Mask = bool;

inline Lanes lanes_of(double value) noexcept { return value; }
inline Lanes abs_of(Lanes v) noexcept { return std::fabs(v); }
inline Lanes sqrt_of(Lanes v) noexcept { return std::sqrt(v); }
inline Mask greater(Lanes x, Lanes y) noexcept { return x > y; }
inline Mask greater_equal(Lanes x, Lanes y) noexcept { return x >= y; }
inline Mask less(Lanes x, Lanes y) noexcept { return x < y; }
inline Mask less_equal(Lanes x, Lanes y) noexcept { return x <= y; }
inline Mask equal(Lanes x, Lanes y) noexcept { return x == y; }
inline Mask both(Mask x, Mask y) noexcept { return x && y; }
inline Mask either(Mask x, Mask y) noexcept { return x || y; }
inline Lanes select(Mask m, Lanes if_true, Lanes if_false) noexcept { return m ? if_true : if_false; }

#include "fenn/src/math/hypot_lanes.inc"

}  // namespace scalar

// std::hypot(x, y), bit for bit.
inline double exact_hypot(double x, double y) noexcept {
  // A zero part (real and imaginary amplitudes, a collapsed state's zeros)
  // gives the other part's size without a square root; a not-a-number part
  // goes on to the library.
  if (x == 0.0 || y == 0.0) {
    const double size = std::fabs(x) + std::fabs(y);
    if (size == size) return size;
  }
  const scalar::HypotLanes r = scalar::hypot_lanes(x, y);
  return r.exact ? r.value : std::hypot(x, y);
}

}  // namespace fenn::math
