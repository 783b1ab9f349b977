// Which instruction set the vectorised passes use: the baseline one, AVX2 or
// AVX-512, chosen once at run time. Every path gives the same bits; a test
// may pick a slower one to compare them.
#pragma once

#include <cstdint>

// The wide paths are written with GCC's target pragmas for x86-64; any other
// compiler or processor builds the baseline path alone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define FENN_WIDE_KERNEL_PATHS 1
#else
#define FENN_WIDE_KERNEL_PATHS 0
#endif

namespace fenn::runtime {

enum class KernelPath : uint8_t { Baseline, Avx2, Avx512 };

// The best path this processor runs, detected once.
KernelPath best_kernel_path() noexcept;
// Whether this processor can run the path.
bool kernel_path_available(KernelPath path) noexcept;
// The path the passes use: the best one unless a test chose another.
KernelPath active_kernel_path() noexcept;
void set_active_kernel_path(KernelPath path) noexcept;

}  // namespace fenn::runtime
