/*
 * Computes amplitude magnitudes, and running sums of their squares, once for each instruction set.
 * Each namespace defines the same lane primitives: lane count, loads, stores, comparisons and
 * selects. Each then includes the same block source, so one body of code serves the scalar, AVX2
 * and AVX-512 paths. The public functions pick a namespace by kernel path and fall back to the
 * scalar one when the processor cannot run the requested path. The overloads without a path use
 * the active one.
 */
#include "fenn/src/math/magnitude.hpp"

#include <bit>
#include <cmath>

#if FENN_WIDE_KERNEL_PATHS
#include <immintrin.h>
#endif

namespace fenn {

namespace math {

namespace scalar {

// One amplitude per step, so each lane-wise primitive here acts on a single value.
constexpr unsigned kLanes = 1;
inline void load_pairs(const Amplitude* in, Lanes& re, Lanes& im) noexcept {
  re = in->re;
  im = in->im;
}
inline void store(double* out, Lanes v) noexcept { *out = v; }
// The set bits name the lanes whose mask is clear: 1 for the single lane when exact is false, 0
// otherwise.
inline unsigned library_lanes(Mask exact) noexcept { return exact ? 0 : 1; }

#include "fenn/src/math/magnitude_blocks.inc"

}  // namespace scalar

#if FENN_WIDE_KERNEL_PATHS
// The vector types stay inside this file's inline functions.
#pragma GCC diagnostic ignored "-Wpsabi"

#pragma GCC push_options
#pragma GCC target("avx512f")
// The vectoriser could fuse the scalar tails' products and sums.
#pragma GCC optimize("no-tree-vectorize")
namespace avx512 {

using Lanes = __m512d;
using Mask = __mmask8;
constexpr unsigned kLanes = 8;

inline Lanes lanes_of(double value) noexcept { return _mm512_set1_pd(value); }
inline Lanes abs_of(Lanes v) noexcept { return _mm512_abs_pd(v); }
// Every lane, written as a masked form: the plain one starts from an
// undefined register that GCC 12 reports as uninitialised.
inline Lanes sqrt_of(Lanes v) noexcept { return _mm512_mask_sqrt_pd(v, 0xFF, v); }
// These are ordered, quiet comparisons, as are those below: a lane holding NaN in either operand
// compares false and raises no signal.
inline Mask greater(Lanes x, Lanes y) noexcept { return _mm512_cmp_pd_mask(x, y, _CMP_GT_OQ); }
inline Mask greater_equal(Lanes x, Lanes y) noexcept { return _mm512_cmp_pd_mask(x, y, _CMP_GE_OQ); }
inline Mask less(Lanes x, Lanes y) noexcept { return _mm512_cmp_pd_mask(x, y, _CMP_LT_OQ); }
inline Mask less_equal(Lanes x, Lanes y) noexcept { return _mm512_cmp_pd_mask(x, y, _CMP_LE_OQ); }
inline Mask equal(Lanes x, Lanes y) noexcept { return _mm512_cmp_pd_mask(x, y, _CMP_EQ_OQ); }
inline Mask both(Mask x, Mask y) noexcept { return static_cast<Mask>(x & y); }
inline Mask either(Mask x, Mask y) noexcept { return static_cast<Mask>(x | y); }
// _mm512_mask_blend_pd takes its third operand where a mask bit is set and its second where it is
// clear, so if_false goes second.
inline Lanes select(Mask m, Lanes if_true, Lanes if_false) noexcept {
  return _mm512_mask_blend_pd(m, if_false, if_true);
}

// Reads 16 doubles, eight amplitudes stored as re, im pairs, with unaligned loads.
inline void load_pairs(const Amplitude* in, Lanes& re, Lanes& im) noexcept {
  const double* parts = reinterpret_cast<const double*>(in);
  const __m512d low = _mm512_loadu_pd(parts);
  const __m512d high = _mm512_loadu_pd(parts + 8);
  // Indices 0 to 7 pick from low and 8 to 15 from high, so the even indices gather r0 to r7 and
  // the odd ones i0 to i7.
  re = _mm512_permutex2var_pd(low, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), high);
  im = _mm512_permutex2var_pd(low, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), high);
}
inline void store(double* out, Lanes v) noexcept { _mm512_storeu_pd(out, v); }
// Sets bit k for each of the eight lanes whose mask bit is clear; exact = 0b11110000 gives
// 0b00001111.
inline unsigned library_lanes(Mask exact) noexcept { return ~unsigned{exact} & 0xFFu; }

#include "fenn/src/math/hypot_lanes.inc"
#include "fenn/src/math/magnitude_blocks.inc"

}  // namespace avx512
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {

using Lanes = __m256d;
using Mask = __m256d;  // all ones in a lane where it holds
constexpr unsigned kLanes = 4;

inline Lanes lanes_of(double value) noexcept { return _mm256_set1_pd(value); }
// Clearing the sign bit, the only bit set in -0.0, gives the absolute value, NaNs included.
inline Lanes abs_of(Lanes v) noexcept { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
inline Lanes sqrt_of(Lanes v) noexcept { return _mm256_sqrt_pd(v); }
inline Mask greater(Lanes x, Lanes y) noexcept { return _mm256_cmp_pd(x, y, _CMP_GT_OQ); }
inline Mask greater_equal(Lanes x, Lanes y) noexcept { return _mm256_cmp_pd(x, y, _CMP_GE_OQ); }
inline Mask less(Lanes x, Lanes y) noexcept { return _mm256_cmp_pd(x, y, _CMP_LT_OQ); }
inline Mask less_equal(Lanes x, Lanes y) noexcept { return _mm256_cmp_pd(x, y, _CMP_LE_OQ); }
inline Mask equal(Lanes x, Lanes y) noexcept { return _mm256_cmp_pd(x, y, _CMP_EQ_OQ); }
inline Mask both(Mask x, Mask y) noexcept { return _mm256_and_pd(x, y); }
inline Mask either(Mask x, Mask y) noexcept { return _mm256_or_pd(x, y); }
// _mm256_blendv_pd takes if_true where a lane's top bit is set, which the all-ones comparison
// masks provide.
inline Lanes select(Mask m, Lanes if_true, Lanes if_false) noexcept {
  return _mm256_blendv_pd(if_false, if_true, m);
}

inline void load_pairs(const Amplitude* in, Lanes& re, Lanes& im) noexcept {
  const double* parts = reinterpret_cast<const double*>(in);
  // (r0 i0 r1 i1) and (r2 i2 r3 i3) become (r0 r1 i0 i1) and (r2 r3 i2 i3).
  const __m256d low = _mm256_permute4x64_pd(_mm256_loadu_pd(parts), 0xD8);
  const __m256d high = _mm256_permute4x64_pd(_mm256_loadu_pd(parts + 4), 0xD8);
  // 0x20 joins the low halves of low and high into (r0 r1 r2 r3); 0x31 joins their high halves
  // into (i0 i1 i2 i3).
  re = _mm256_permute2f128_pd(low, high, 0x20);
  im = _mm256_permute2f128_pd(low, high, 0x31);
}
inline void store(double* out, Lanes v) noexcept { _mm256_storeu_pd(out, v); }
// movemask packs each lane's sign bit into bits 0 to 3, and the complement keeps the clear lanes:
// lanes 0 and 2 exact give 0b0101, then 0b1010.
inline unsigned library_lanes(Mask exact) noexcept {
  return ~static_cast<unsigned>(_mm256_movemask_pd(exact)) & 0xFu;
}

#include "fenn/src/math/hypot_lanes.inc"
#include "fenn/src/math/magnitude_blocks.inc"

}  // namespace avx2
#pragma GCC pop_options
#endif

}  // namespace math

using runtime::KernelPath;

void magnitudes(const Amplitude* in, uint64_t count, double* out, KernelPath path) noexcept {
  // An unavailable path becomes Baseline, and the default case also takes every path when the wide
  // ones are not compiled in.
  switch (runtime::kernel_path_available(path) ? path : KernelPath::Baseline) {
#if FENN_WIDE_KERNEL_PATHS
    case KernelPath::Avx512: return math::avx512::magnitudes(in, count, out);
    case KernelPath::Avx2: return math::avx2::magnitudes(in, count, out);
#endif
    default: return math::scalar::magnitudes(in, count, out);
  }
}

double add_squared_magnitudes(const Amplitude* in, uint64_t count, double sum, KernelPath path) noexcept {
  switch (runtime::kernel_path_available(path) ? path : KernelPath::Baseline) {
#if FENN_WIDE_KERNEL_PATHS
    case KernelPath::Avx512: return math::avx512::add_squared_magnitudes(in, count, sum);
    case KernelPath::Avx2: return math::avx2::add_squared_magnitudes(in, count, sum);
#endif
    default: return math::scalar::add_squared_magnitudes(in, count, sum);
  }
}

// Reads the active path at each call, so a test that changes it affects later calls.
void magnitudes(const Amplitude* in, uint64_t count, double* out) noexcept {
  magnitudes(in, count, out, runtime::active_kernel_path());
}

double add_squared_magnitudes(const Amplitude* in, uint64_t count, double sum) noexcept {
  return add_squared_magnitudes(in, count, sum, runtime::active_kernel_path());
}

}  // namespace fenn
