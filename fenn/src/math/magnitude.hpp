// The magnitude of an amplitude, |re + i im|, with exactly the bits of the C
// library's hypot(re, im). Measurements square and sum it, dumps and the
// sparse simulator compare it with their thresholds; the block forms serve
// the passes that need many of them, vectorised on the active kernel path.
#pragma once

#include <cstdint>

#include "fenn/src/math/complex_math.hpp"
#include "fenn/src/runtime/kernel_path.hpp"

namespace fenn {

// out[i] = magnitude(in[i]) for every i below count.
void magnitudes(const Amplitude* in, uint64_t count, double* out) noexcept;

// sum + m0^2 + m1^2 + ... with mi = magnitude(in[i]), added one by one in
// index order, so the result has the bits of the plain loop.
double add_squared_magnitudes(const Amplitude* in, uint64_t count, double sum) noexcept;

// The same on a given path (the baseline one where the processor lacks it),
// for comparing the paths.
void magnitudes(const Amplitude* in, uint64_t count, double* out, runtime::KernelPath path) noexcept;
double add_squared_magnitudes(const Amplitude* in, uint64_t count, double sum,
                              runtime::KernelPath path) noexcept;

}  // namespace fenn
