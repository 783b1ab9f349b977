// Pairs of parts on which a hypot is compared with the C library's, drawn
// reproducibly from a seed and an index. Most have exponents anywhere in the
// double range (subnormals included) and the smaller part within 64 binades
// of the larger, so that both count (half of them with the larger in the
// part of the range computed inline); the rest have independent exponents
// (infinities and not-a-number values among them), the larger part near the
// ends of the range computed inline, parts near the switch between the two
// correction formulas (larger = sqrt(3) times smaller) or near equal, or are
// the hardest cases for rounding: pairs whose hypot is exactly halfway
// between two doubles, or within a unit of the smaller part of it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "fenn/src/math/complex_math.hpp"

namespace hypot_pairs {

// SplitMix64's finaliser: a counter becomes a well-mixed word.
inline uint64_t mix(uint64_t z) noexcept {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A double of the given biased exponent (0 or below gives a subnormal or
// zero, 2047 an infinity or a not-a-number), fraction and sign bits.
inline double make(int64_t biased_exponent, uint64_t fraction, uint64_t sign) noexcept {
  const uint64_t exponent = static_cast<uint64_t>(biased_exponent < 0 ? 0 : biased_exponent);
  return std::bit_cast<double>(((sign & 1) << 63) | (exponent << 52) | (fraction & ((uint64_t{1} << 52) - 1)));
}

// `units` steps of one unit in the last place from v (its bit pattern moved).
inline double step(double v, int64_t units) noexcept {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(v) + static_cast<uint64_t>(units));
}

// Integer legs (a, b) of a right triangle whose hypotenuse is an odd integer
// in [2^53, 2^53.5): a^2 + b^2 is the square of a number halfway between two
// doubles. The legs are p^2 - q^2 and 2pq, q below p / 2^shift.
inline fenn::Amplitude halfway_legs(uint64_t r) noexcept {
  for (;; r = mix(r)) {
    const uint64_t p = (uint64_t{1} << 26) + (r >> 38) % 27'000'000;  // up to 2^26 * 1.402
    const uint64_t q_bound = p >> ((r >> 8) % 24);
    uint64_t q = (r >> 32) % q_bound;
    if ((q & 1) == (p & 1)) ++q;
    const uint64_t hypotenuse = p * p + q * q;
    if (q >= p || hypotenuse < (uint64_t{1} << 53) || static_cast<double>(hypotenuse) > 0x1.6a09e667f3bccp53)
      continue;
    return {static_cast<double>(p * p - q * q), static_cast<double>(2 * p * q)};
  }
}

// Legs a = A u, b = s u / 2 with 4A + 1 = s^2 (s odd, A of 53 bits): a^2 +
// b^2 = ((A + 1/2) u)^2, halfway again, with b about a * 2^-26.
inline fenn::Amplitude halfway_small_leg(uint64_t r) noexcept {
  for (;; r = mix(r)) {
    const uint64_t s = ((uint64_t{1} << 27) + (r >> 36) % 55'000'000) | 1;
    const uint64_t a = (s * s - 1) / 4;
    if (a < (uint64_t{1} << 52) || a >= (uint64_t{1} << 53)) continue;
    return {static_cast<double>(a), static_cast<double>(s) / 2};
  }
}

inline fenn::Amplitude pair_at(uint64_t seed, uint64_t index) noexcept {
  const uint64_t r0 = mix(seed ^ mix(index));
  const uint64_t r1 = mix(r0);
  const uint64_t r2 = mix(r1);
  const int64_t small = static_cast<int64_t>(r2 >> 58);  // 0 .. 63
  double x = 0.0;
  double y = 0.0;
  switch (r2 & 15) {
    case 0:  // independent exponents, the extremes included
      x = make(static_cast<int64_t>((r2 >> 8) % 2048), r0, r0 >> 63);
      y = make(static_cast<int64_t>((r2 >> 20) % 2048), r1, r1 >> 63);
      break;
    case 1:  // the larger part near 2^-471 or 2^511
    case 2: {
      const int64_t edge = (r2 & 1) != 0 ? 1023 - 471 : 1023 + 511;
      const int64_t e = edge - 2 + static_cast<int64_t>((r2 >> 8) % 4);
      x = make(e, (r2 >> 12) % 4 == 0 ? (r0 >> 63) * ((uint64_t{1} << 52) - 1) : r0, r0 >> 63);
      y = make(e - small, r1, r1 >> 63);
      break;
    }
    case 3: {  // the smaller part near a / sqrt(3) or near a
      x = make(1 + static_cast<int64_t>((r2 >> 8) % 2046), r0, 0);
      const double ratio = (r2 & 16) != 0 ? 0.5773502691896258 : 1.0;
      y = step(x * ratio, static_cast<int64_t>((r1 >> 20) % 9) - 4);
      break;
    }
    case 4:  // halfway, or a unit of the smaller part away, at any scale
    case 5: {
      const fenn::Amplitude legs = (r2 & 1) != 0 ? halfway_legs(r0) : halfway_small_leg(r0);
      const int scale = static_cast<int>((r2 >> 8) % 2100) - 1130;
      x = std::ldexp(legs.re, scale);
      y = step(std::ldexp(legs.im, scale), static_cast<int64_t>((r1 >> 20) % 3) - 1);
      break;
    }
    default: {  // the whole range or the part computed inline, the smaller
                // part within 64 binades, now and then a zero
      const int64_t e = (r2 & 64) != 0 ? static_cast<int64_t>((r2 >> 8) % 2047)
                                       : 1023 - 471 + static_cast<int64_t>((r2 >> 8) % (471 + 511));
      x = make(e, r0, r0 >> 63);
      y = (r2 >> 40) % 64 == 0 ? 0.0 : make(e - small, r1, r1 >> 63);
      break;
    }
  }
  if ((r1 & 1) != 0) x = -x;
  if ((r1 & 2) != 0) y = -y;
  if ((r2 & 32) != 0) return {y, x};
  return {x, y};
}

}  // namespace hypot_pairs
