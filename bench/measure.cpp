// Dense measurement figures, each as a multiple of one parallel in-place
// read-modify-write pass over the 2^n list measured in the same run, on a
// state whose every amplitude has both parts (H on every qubit, then RX on
// one). Beside each, the one-by-one measurement the tests keep as the
// reference (a full sum and a full collapse per measured qubit).
// Goals (8 threads): one measured qubit with its collapse settled <= 1.8
// passes at n = 24 and 26; all n qubits measured in one call <= 4 passes at
// n = 20, 24 and 26.
//
// "all n ascending" is the order the engine measures a list of qubits in
// allocation order (the first allocated gets the highest position and the
// last listed is measured first): positions 0, 1, 2, ... The run ends after
// the measurement, so nothing settles it; the "then settled" rows add what a
// later reader pays; the H layer rows, what a measurement adds to the gates
// that follow it. The "magnitudes" row times the squared magnitudes of
// all 2^n amplitudes, about as many as all n measurements take (2^(n-1) for
// the first, 2^(n-2) for the second, ...); one qubit takes half of them.
// The "round trips" row, what n sums cost the pool alone, which bounds the
// measurements of registers that fit in the caches.
//
//   bench_measure                 runs itself with 8 and with 1 thread
//   bench_measure --child T [--only N]
//
// The pool reads its size once per process, hence one child per size. The
// machine is shared: read every figure beside its baseline and the load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fenn/src/dense/amplitude_list.hpp"
#include "fenn/src/dense/dense_simulator.hpp"
#include "fenn/src/math/magnitude.hpp"
#include "fenn/src/runtime/worker_pool.hpp"
#include "tests/dense/measure_reference.hpp"

using fenn::Amplitude;
using fenn::dense::DenseSimulator;
using Clock = std::chrono::steady_clock;

namespace {

// The median, in seconds, of `reps` runs of `body`, each after an untimed
// `setup`.
double median_seconds(int reps, const std::function<void()>& setup, const std::function<void()>& body) {
  std::vector<double> seconds(static_cast<std::size_t>(reps));
  for (double& s : seconds) {
    setup();
    const auto start = Clock::now();
    body();
    s = std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::nth_element(seconds.begin(), seconds.begin() + reps / 2, seconds.end());
  return seconds[static_cast<std::size_t>(reps / 2)];
}

int reps_for(uint64_t n) { return n <= 20 ? 15 : n <= 24 ? 7 : 5; }

// H on every qubit, then RX on one, everything applied: from any basis
// state every amplitude then has both parts.
void prepare(DenseSimulator& sim) {
  for (uint64_t q = 0; q < sim.qubits(); ++q) sim.hadamard(q, {});
  sim.rx(0.3, 0, {});
  (void)sim.state();
}

// One parallel in-place read-modify-write pass over a list of 2^n.
double pass_time(uint64_t n) {
  const uint64_t size = uint64_t{1} << n;
  auto list = fenn::dense::allocate_zeroed(size);
  Amplitude* const a = list.get();
  return median_seconds(reps_for(n), [] {}, [&] {
    fenn::runtime::parallel_for(size, [=](uint64_t begin, uint64_t end) {
      for (uint64_t i = begin; i < end; ++i) a[i] = Amplitude{-a[i].re, -a[i].im};
    });
  });
}

struct Printer {
  int threads;
  uint64_t n;
  double pass;

  void row(const std::string& name, double seconds, const char* goal = "") const {
    std::printf("  %-40s %10.3f ms %7.2f passes %s\n", name.c_str(), seconds * 1e3, seconds / pass, goal);
  }
};

void measure_rows(const Printer& out) {
  const uint64_t n = out.n;
  const int reps = reps_for(n);
  plim::Metrics metrics;
  metrics.qubit_simultaneous = n;
  metrics.ready = true;
  auto made = DenseSimulator::create(metrics);
  if (!made) {
    std::fprintf(stderr, "no room for %llu qubits\n", static_cast<unsigned long long>(n));
    std::exit(1);
  }
  DenseSimulator& sim = *made;
  prepare(sim);
  // The first pass over fresh pages costs more than the others: untimed.
  (void)sim.measure(n / 2);
  prepare(sim);
  const bool goal_one = n == 24 || n == 26;
  const bool goal_all = n == 20 || n == 24 || n == 26;

  // One qubit, the collapse settled by a read of the state. Before each the
  // qubit is put back in superposition with phases of its own, so that
  // every amplitude has both parts again (H and RX alone would make them
  // real after one of the two outcomes).
  for (const uint64_t t : {n / 2, uint64_t{0}, n - 1}) {
    const auto again = [&] {
      sim.ry(0.7, t, {});
      sim.rz(0.9, t, {});
      (void)sim.state();
    };
    const auto measure = [&] {
      (void)sim.measure(t);
      (void)sim.state();
    };
    out.row("one qubit (" + std::to_string(t) + "), settled", median_seconds(reps, again, measure),
            goal_one && t == n / 2 ? "(goal <= 1.8)" : "");
  }

  // In a circuit: a measured qubit, its collapse applied with the gates
  // that follow, beside those gates alone.
  const auto layer = [&] {
    for (uint64_t q = 0; q < n; ++q) sim.hadamard(q, {});
    (void)sim.state();
  };
  const double gates = median_seconds(reps, [] {}, layer);
  const double with_measurement = median_seconds(reps, [] {}, [&] {
    (void)sim.measure(n / 2);
    layer();
  });
  out.row("H layer", gates);
  out.row("one qubit (" + std::to_string(n / 2) + "), then H layer", with_measurement);

  std::vector<uint64_t> ascending(n);
  for (uint64_t q = 0; q < n; ++q) ascending[q] = q;
  const std::vector<uint64_t> descending(ascending.rbegin(), ascending.rend());
  const auto all = [&](const std::vector<uint64_t>& order) {
    for (uint64_t q : order) (void)sim.measure(q);
  };
  const auto anew = [&] { prepare(sim); };
  out.row("all n ascending (0, 1, ...)", median_seconds(reps, anew, [&] { all(ascending); }),
          goal_all ? "(goal <= 4)" : "");
  out.row("all n descending", median_seconds(reps, anew, [&] { all(descending); }),
          goal_all ? "(goal <= 4)" : "");
  out.row("all n ascending, then settled", median_seconds(reps, anew, [&] {
            all(ascending);
            (void)sim.state();
          }));

  // What the magnitudes alone cost: those of the whole list, read in place.
  prepare(sim);
  const Amplitude* const list = sim.state().data();
  double sink = 0;
  out.row("magnitudes of all 2^n amplitudes", median_seconds(reps, [] {}, [&] {
            sink += fenn::runtime::parallel_reduce(
                uint64_t{1} << n, 0.0,
                [list](uint64_t begin, uint64_t end, double sum) {
                  return fenn::add_squared_magnitudes(list + begin, end - begin, sum);
                },
                [](double x, double y) { return x + y; });
          }));
  // A sum over the same ranges whose ranges read nothing: the round trip
  // through the pool that every measurement pays before its draw.
  out.row("n round trips of an empty sum", median_seconds(reps, [] {}, [&] {
            for (uint64_t q = 0; q < n; ++q)
              sink += fenn::dense::sum_over_set_half(static_cast<unsigned>(n),
                                                     [](uint64_t, uint64_t, double sum) { return sum; });
          }));
  if (sink == 42.0) std::printf(" ");

  // The one-by-one reference on a copy of the same state.
  std::unique_ptr<dense_test::OneByOneMeasurement> reference;
  const auto copy = [&] { reference = std::make_unique<dense_test::OneByOneMeasurement>(sim.state(), n); };
  out.row("was: one qubit (" + std::to_string(n / 2) + ")",
          median_seconds(reps, copy, [&] { (void)reference->measure(n / 2); }));
  out.row("was: all n ascending", median_seconds(std::min(reps, 3), copy, [&] {
            for (uint64_t q : ascending) (void)reference->measure(q);
          }));
}

int child(int threads, uint64_t only) {
  std::printf("== worker pool: %zu threads (asked for %d)\n", fenn::runtime::worker_count(), threads);
  std::vector<uint64_t> sizes{16, 18, 20, 24, 26};
  if (threads == 1) sizes = {16, 20, 24};
  if (only != 0) sizes = {only};
  for (uint64_t n : sizes) {
    const Printer out{threads, n, pass_time(n)};
    std::printf("n = %llu, %d threads: pass %.3f ms\n", static_cast<unsigned long long>(n), threads,
                out.pass * 1e3);
    measure_rows(out);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t only = 0;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = std::strtoull(argv[i + 1], nullptr, 10);
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return child(std::atoi(argv[2]), only);

  for (int threads : {8, 1}) {
    const std::string command = "RAYON_NUM_THREADS=" + std::to_string(threads) + " " + argv[0] +
                                " --child " + std::to_string(threads) +
                                (only != 0 ? " --only " + std::to_string(only) : "");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) std::fputs(line, stdout);
    if (pclose(pipe) != 0) return 1;
  }
  return 0;
}
