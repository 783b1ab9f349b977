// One shot of a small register, as a host runs many of them: a GHZ state
// (H on the first qubit, then a CNOT from each qubit to the next) with every
// qubit measured, the program prepared once and run with
// fenn_run_and_set_result per shot on the dense simulator. Printed beside two
// baselines measured in the same run: an empty run of the same register (the
// qubits allocated, nothing else: what a run costs before it does anything)
// and one parallel in-place pass over 2^n amplitudes. The simulator's
// measurements are timed alone too, on a GHZ state built outside the timing,
// so that their share of a shot shows (each figure is the best of its own
// rounds, so on a busy machine the share is a guide, not a sum).
//   bench_shot [qubits...]   (default 12 16)
// Goal (8 threads): a shot at most 20 us at 12 qubits, 300 us at 16.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fenn.h"
#include "fenn/src/dense/amplitude_list.hpp"
#include "fenn/src/dense/dense_simulator.hpp"
#include "fenn/src/runtime/worker_pool.hpp"
#include "plim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;

void check(int code, const char* what) {
  if (code != 0) {
    std::fprintf(stderr, "%s failed with %d\n", what, code);
    std::exit(1);
  }
}

// The best over kRounds of the mean of `reps` calls of `work`: a mean over
// many calls hides the clock's own cost, the best round hides the other
// programs on the machine.
double best_mean_seconds(int reps, const std::function<void()>& work) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i) work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / reps);
  }
  return best;
}

// A prepared process over `qubits` qubits: the GHZ circuit with every qubit
// measured into one future, or, with `empty`, the allocations alone.
struct Program {
  Process* process = nullptr;
  std::vector<Qubit*> register_;
  Future* outcome = nullptr;

  Program(uint64_t qubits, bool empty) : register_(qubits) {
    check(plim_process_new(1, &process), "plim_process_new");
    for (Qubit*& qubit : register_) check(plim_process_allocate_qubit(process, 0, &qubit), "allocate");
    if (!empty) {
      check(plim_process_apply_gate(process, PLIM_GATE_HADAMARD, 0.0, register_[0]), "hadamard");
      for (uint64_t q = 1; q < qubits; ++q) {
        check(plim_process_ctrl_push(process, &register_[q - 1], 1), "ctrl_push");
        check(plim_process_apply_gate(process, PLIM_GATE_PAULI_X, 0.0, register_[q]), "cnot");
        check(plim_process_ctrl_pop(process), "ctrl_pop");
      }
      check(plim_process_measure(process, register_.data(), qubits, &outcome), "measure");
    }
    check(plim_process_prepare_for_execution(process), "prepare");
  }
  ~Program() {
    if (outcome != nullptr) plim_future_delete(outcome);
    for (Qubit* qubit : register_) plim_qubit_delete(qubit);
    plim_process_delete(process);
  }

  void shot() const { check(fenn_run_and_set_result(process, 0), "fenn_run_and_set_result"); }
};

// One parallel in-place pass over 2^n amplitudes, as a gate that touches
// every amplitude makes it.
double pass_seconds(uint64_t qubits, int reps) {
  const uint64_t size = uint64_t{1} << qubits;
  auto list = fenn::dense::allocate_zeroed(size);
  fenn::Amplitude* data = list.get();
  return best_mean_seconds(reps, [data, size] {
    fenn::runtime::parallel_for(size, [data](uint64_t begin, uint64_t end) {
      for (uint64_t i = begin; i < end; ++i) data[i] = fenn::Amplitude{-data[i].re, -data[i].im};
    });
    asm volatile("" : : "r"(data) : "memory");
  });
}

// The simulator's n measurements of a GHZ state, prepared again before each
// set of them and timed alone: the best over kRounds of their mean.
double measurements_seconds(uint64_t qubits, int reps) {
  plim::Metrics metrics;
  metrics.qubit_simultaneous = qubits;
  metrics.ready = true;
  auto made = fenn::dense::DenseSimulator::create(metrics);
  if (!made) std::exit(1);
  fenn::dense::DenseSimulator& sim = *made;
  std::vector<uint64_t> control(1);
  const auto prepare = [&] {
    // Back to |0...0>: each qubit that measured 1 is flipped.
    const std::span<const fenn::Amplitude> state = sim.state();
    uint64_t index = 0;
    while (state[index].re == 0.0 && state[index].im == 0.0) ++index;
    for (uint64_t q = 0; q < qubits; ++q)
      if ((index >> q) & 1) sim.pauli_x(q, {});
    sim.hadamard(qubits - 1, {});
    for (uint64_t q = qubits - 1; q > 0; --q) {
      control[0] = q;
      sim.pauli_x(q - 1, control);
    }
    (void)sim.state();
  };
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    double total = 0.0;
    for (int i = 0; i < reps; ++i) {
      prepare();
      const auto start = Clock::now();
      for (uint64_t q = 0; q < qubits; ++q)
        if (!sim.measure(q)) std::exit(1);
      total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    best = std::min(best, total / reps);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {12, 16};
  std::printf("%zu worker threads; best of %d rounds, each the mean of many calls\n",
              fenn::runtime::worker_count(), kRounds);
  for (uint64_t n : sizes) {
    const int reps = n <= 12 ? 2000 : n <= 16 ? 300 : 20;
    const Program ghz(n, false);
    const Program empty(n, true);
    const double pass = pass_seconds(n, reps);
    const double bare = best_mean_seconds(reps, [&] { empty.shot(); });
    const double shot = best_mean_seconds(reps, [&] { ghz.shot(); });
    const double measure = measurements_seconds(n, reps);
    std::printf(
        "n = %2llu  pass %8.2f us | empty run %8.2f us (%6.1f passes) | GHZ shot %8.2f us "
        "(%6.1f passes, %5.2f empty runs) | its %llu measurements %8.2f us (%4.0f%% of the shot)\n",
        static_cast<unsigned long long>(n), pass * 1e6, bare * 1e6, bare / pass, shot * 1e6,
        shot / pass, shot / bare, static_cast<unsigned long long>(n), measure * 1e6,
        100.0 * measure / shot);
  }
  return 0;
}
