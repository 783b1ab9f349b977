#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "fenn/src/dense/dense_kernels.hpp"
#include "fenn/src/dense/dense_simulator.hpp"
#include "tests/support/metrics.hpp"

namespace dense_test {

using fenn::Amplitude;
using fenn::dense::DenseSimulator;
using Positions = std::vector<uint64_t>;

using support::metrics_for;

inline DenseSimulator make(uint64_t qubits) {
  auto made = DenseSimulator::create(metrics_for(qubits));
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

inline std::vector<Amplitude> amplitudes(const DenseSimulator& sim) {
  return {sim.state().begin(), sim.state().end()};
}

inline double norm(const DenseSimulator& sim) {
  double sum = 0;
  for (const Amplitude& a : sim.state()) sum += a.re * a.re + a.im * a.im;
  return sum;
}

// A simulator whose metrics name the pown plug-in.
inline DenseSimulator make_pown(uint64_t qubits) {
  auto made = DenseSimulator::create(metrics_for(qubits, {"pown"}));
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

// The basis vector |index> of `qubits` qubits, reached with pauli_x gates.
inline DenseSimulator basis(uint64_t qubits, uint64_t index) {
  DenseSimulator sim = make(qubits);
  for (uint64_t q = 0; q < qubits; ++q)
    if ((index >> q) & 1) sim.pauli_x(q, {});
  return sim;
}

// The same bits in both parts: signed zeros and NaN payloads count.
inline bool same_bits(Amplitude a, Amplitude b) {
  return std::bit_cast<uint64_t>(a.re) == std::bit_cast<uint64_t>(b.re) &&
         std::bit_cast<uint64_t>(a.im) == std::bit_cast<uint64_t>(b.im);
}

inline const char* name_of(fenn::dense::KernelPath path) {
  switch (path) {
    case fenn::dense::KernelPath::Avx512: return "AVX-512";
    case fenn::dense::KernelPath::Avx2: return "AVX2";
    default: return "baseline";
  }
}

// The kernel paths this processor runs.
inline std::vector<fenn::dense::KernelPath> available_paths() {
  std::vector<fenn::dense::KernelPath> paths;
  for (auto p : {fenn::dense::KernelPath::Baseline, fenn::dense::KernelPath::Avx2,
                 fenn::dense::KernelPath::Avx512})
    if (fenn::dense::kernel_path_available(p)) paths.push_back(p);
  return paths;
}

// Restores the best path when a test ends.
struct PathGuard {
  ~PathGuard() { fenn::dense::set_active_kernel_path(fenn::dense::best_kernel_path()); }
};

}  // namespace dense_test
