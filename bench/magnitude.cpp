// The magnitude of an amplitude with the C library's bits, per element, one
// thread, on a block that stays in the first-level cache: the library's
// hypot called per element (the baseline, measured in the same run) against
// the scalar magnitude() and each kernel path's block forms (the magnitudes,
// and their squares summed in index order); then a measurement's sum at
// n = 24 on the worker pool, out of cache, both ways.
//
// Usage: bench_magnitude            the timings, five rounds
//        bench_magnitude --check [N] compares N pairs (default 10^9) on
//                                    every path with std::hypot, bit
//                                    for bit, and counts the differences
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fenn/src/math/magnitude.hpp"
#include "fenn/src/runtime/worker_pool.hpp"
#include "tests/math/hypot_pairs.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using fenn::Amplitude;
using fenn::runtime::KernelPath;

constexpr struct {
  const char* name;
  KernelPath path;
} kPaths[] = {{"baseline", KernelPath::Baseline}, {"AVX2", KernelPath::Avx2}, {"AVX-512", KernelPath::Avx512}};

// The amplitudes of a state with both parts: random phases, magnitudes spread
// over a few binades below 2^-5.
std::vector<Amplitude> amplitudes(std::size_t count) {
  std::vector<Amplitude> list(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t r = hypot_pairs::mix(i);
    const double radius = std::ldexp(0.5 + static_cast<double>(r >> 40) * 0x1p-25, -5 - static_cast<int>(r & 7));
    const double angle = static_cast<double>((r >> 8) & 0xFFFFFF) * 0x1p-24 * 6.283185307179586;
    list[i] = {radius * std::cos(angle), radius * std::sin(angle)};
  }
  return list;
}

// Nanoseconds per element of `pass` over the block, the best of several runs.
template <class Pass>
double per_element(std::size_t count, Pass pass) {
  double best = 1e30;
  for (int run = 0; run < 7; ++run) {
    const int reps = 2000;
    const auto start = Clock::now();
    for (int r = 0; r < reps; ++r) pass();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    best = std::min(best, ns / (static_cast<double>(reps) * static_cast<double>(count)));
  }
  return best;
}

volatile double g_sink;

void timings() {
  const std::size_t count = 1024;  // 16 KiB of amplitudes, 8 KiB of results
  const std::vector<Amplitude> block = amplitudes(count);
  std::vector<double> out(count);
  std::printf("magnitude per element, one thread, %zu amplitudes in cache (ns; x = library time / this):\n",
              count);
  for (int round = 0; round < 5; ++round) {
    const double library = per_element(count, [&] {
      for (std::size_t i = 0; i < count; ++i) out[i] = std::hypot(block[i].re, block[i].im);
      g_sink = out[count - 1];
    });
    const double scalar = per_element(count, [&] {
      for (std::size_t i = 0; i < count; ++i) out[i] = fenn::magnitude(block[i]);
      g_sink = out[count - 1];
    });
    std::printf("  round %d: library hypot %5.2f | magnitude() %5.2f (%4.1fx)", round + 1, library, scalar,
                library / scalar);
    for (const auto& p : kPaths) {
      if (!fenn::runtime::kernel_path_available(p.path)) continue;
      const double block_form = per_element(count, [&] {
        fenn::magnitudes(block.data(), count, out.data(), p.path);
        g_sink = out[count - 1];
      });
      const double sum_form = per_element(count, [&] {
        g_sink = fenn::add_squared_magnitudes(block.data(), count, 0.0, p.path);
      });
      std::printf(" | %s %5.2f (%4.1fx), sum %5.2f (%4.1fx)", p.name, block_form, library / block_form,
                  sum_form, library / sum_form);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

// The sum of a measurement at n = 24 (hypot squared over the 2^23 amplitudes
// of the measured half, here contiguous) on the worker pool, out of cache:
// the library's hypot per amplitude against the active path's block form.
void measurement_sum() {
  const uint64_t count = uint64_t{1} << 23;
  const std::vector<Amplitude> half = amplitudes(count);
  const auto time_ms = [&](auto range_sum) {
    double best = 1e30;
    for (int run = 0; run < 7; ++run) {
      const auto start = Clock::now();
      g_sink = fenn::runtime::parallel_reduce(count, 0.0, range_sum, [](double x, double y) { return x + y; });
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
  };
  const Amplitude* list = half.data();
  for (int round = 0; round < 3; ++round) {
    const double library = time_ms([list](uint64_t begin, uint64_t end, double sum) {
      for (uint64_t i = begin; i < end; ++i) {
        const double m = std::hypot(list[i].re, list[i].im);
        sum += m * m;
      }
      return sum;
    });
    const double block_form = time_ms([list](uint64_t begin, uint64_t end, double sum) {
      return fenn::add_squared_magnitudes(list + begin, end - begin, sum);
    });
    std::printf("measurement sum, 2^23 amplitudes, %zu threads: library hypot %.2f ms, "
                "add_squared_magnitudes %.2f ms (%.1fx)\n",
                fenn::runtime::worker_count(), library, block_form, library / block_form);
    std::fflush(stdout);
  }
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

int check(uint64_t total) {
  const uint64_t seed = 0x6D61676E69747564ull;
  const std::size_t chunk = 1 << 16;
  std::vector<Amplitude> pairs(chunk);
  std::vector<double> want(chunk);
  std::vector<double> got(chunk);
  uint64_t differ = 0;
  uint64_t library_lanes = 0;
  const auto start = Clock::now();
  for (uint64_t first = 0; first < total; first += chunk) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(chunk, total - first));
    for (std::size_t i = 0; i < n; ++i) {
      pairs[i] = hypot_pairs::pair_at(seed, first + i);
      want[i] = std::hypot(pairs[i].re, pairs[i].im);
      if (bits(fenn::magnitude(pairs[i])) != bits(want[i])) ++differ;
      if (!fenn::math::scalar::hypot_lanes(pairs[i].re, pairs[i].im).exact) ++library_lanes;
    }
    for (const auto& p : kPaths) {
      if (!fenn::runtime::kernel_path_available(p.path)) continue;
      fenn::magnitudes(pairs.data(), n, got.data(), p.path);
      for (std::size_t i = 0; i < n; ++i) {
        if (bits(got[i]) == bits(want[i])) continue;
        if (differ < 10)
          std::printf("  %s: hypot(%a, %a) = %a, got %a\n", p.name, pairs[i].re, pairs[i].im, want[i], got[i]);
        ++differ;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("checked %llu pairs against std::hypot on magnitude() and every path this processor has: "
              "%llu differ (%llu pairs left to the library), %.0f s\n",
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(differ),
              static_cast<unsigned long long>(library_lanes), seconds);
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--check") == 0)
    return check(argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 1000000000ull);
  timings();
  measurement_sum();
  return 0;
}
