/*
 * Detects the widest supported instruction set once and keeps an atomic active path, starting
 * there, that only an available path may replace.
 */
#include "fenn/src/runtime/kernel_path.hpp"

#include <atomic>

namespace fenn::runtime {

namespace {

KernelPath detect() noexcept {
#if FENN_WIDE_KERNEL_PATHS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return KernelPath::Avx512;
  if (__builtin_cpu_supports("avx2")) return KernelPath::Avx2;
#endif
  return KernelPath::Baseline;
}

std::atomic<KernelPath>& active() noexcept {
  static std::atomic<KernelPath> path{best_kernel_path()};
  return path;
}

}  // namespace

KernelPath best_kernel_path() noexcept {
  static const KernelPath best = detect();
  return best;
}

bool kernel_path_available(KernelPath path) noexcept {
  // Relies on the enum's order: on an AVX2 machine, Avx512 (2) exceeds Avx2 (1) and is
  // unavailable.
  return static_cast<uint8_t>(path) <= static_cast<uint8_t>(best_kernel_path());
}

KernelPath active_kernel_path() noexcept { return active().load(std::memory_order_relaxed); }

void set_active_kernel_path(KernelPath path) noexcept {
  // An unavailable path is ignored, leaving the active one unchanged.
  if (kernel_path_available(path)) active().store(path, std::memory_order_relaxed);
}

}  // namespace fenn::runtime
