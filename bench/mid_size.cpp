// Registers of 2^12 to 2^20 amplitudes on 1 and on 8 threads: one H, one RX,
// one CNOT (control n - 1, target n / 2, as in bench_dense) and one
// measured qubit with its collapse, each driven through the dense
// simulator's own calls on a state whose amplitudes have both parts (H on
// every qubit, then RX on one), and a baseline pass (one parallel in-place
// read-modify-write pass over the list) timed in the same process. Beside
// each figure: the speed-up from 1 to 8 threads. Goals: at n = 14, 16 and 18,
// each of the four at least 2x faster on 8 threads; at n = 12 ... 20,
// nothing slower on 8 than on 1 (passes that run on the calling thread on
// both differ by the machine's noise only, so a figure counts as slower
// below 0.95).
//
//   bench_mid_size [--rounds R]   children with 1 and 8 threads,
//                                 alternated R times (default 3)
//   bench_mid_size --child T      one pool size, in this process
//
// The pool reads its size once per process, hence one child per size. Each
// figure is the median over its round's repetitions; the table shows the
// median over the rounds and, in brackets, the range.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fenn/src/dense/amplitude_list.hpp"
#include "fenn/src/dense/dense_simulator.hpp"
#include "fenn/src/runtime/worker_pool.hpp"

using fenn::Amplitude;
using fenn::dense::DenseSimulator;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kSmallest = 12, kLargest = 20;
constexpr double kSlower = 0.95;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

DenseSimulator simulator(unsigned n) {
  plim::Metrics metrics;
  metrics.qubit_simultaneous = n;
  metrics.ready = true;
  auto made = DenseSimulator::create(metrics);
  if (!made) {
    std::fprintf(stderr, "cannot build %u qubits\n", n);
    std::exit(1);
  }
  return std::move(*made);
}

// Applies what the simulator still holds back, so that a timing covers the
// work of the gate it times.
void settle(const DenseSimulator& sim) { (void)sim.state(); }

// Repetitions per figure: about the same time at every size.
int reps_for(unsigned n) { return n <= 14 ? 4001 : n <= 16 ? 2001 : n <= 18 ? 801 : 201; }

struct Operation {
  const char* name;
  std::function<void()> body;
  std::function<void()> setup;  // untimed, before each repetition
};

void child(int threads) {
  std::printf("#pool %zu\n", fenn::runtime::pool_threads());
  for (unsigned n = kSmallest; n <= kLargest; ++n) {
    const uint64_t size = uint64_t{1} << n;
    auto list = fenn::dense::allocate_zeroed(size);
    Amplitude* const data = list.get();
    DenseSimulator sim = simulator(n);
    // H on every qubit, then RX on one: every amplitude has both parts.
    for (unsigned q = 0; q < n; ++q) sim.hadamard(q, {});
    sim.rx(0.3, 0, {});
    settle(sim);
    const uint64_t t = n / 2;
    const std::vector<uint64_t> control{n - 1};
    const Operation operations[] = {
        {"pass",
         [&] {
           fenn::runtime::parallel_for(size, [=](uint64_t begin, uint64_t end) {
             for (uint64_t i = begin; i < end; ++i) data[i] = Amplitude{-data[i].re, -data[i].im};
           });
         },
         {}},
        {"H",
         [&] {
           sim.hadamard(t, {});
           settle(sim);
         },
         {}},
        {"RX",
         [&] {
           sim.rx(0.3, t, {});
           settle(sim);
         },
         {}},
        {"CNOT",
         [&] {
           sim.pauli_x(t, control);
           settle(sim);
         },
         {}},
        // Back into superposition before each measurement, untimed.
        {"measure",
         [&] { (void)sim.measure(t); },
         [&] {
           sim.hadamard(t, {});
           sim.rx(0.3, t, {});
           settle(sim);
         }},
    };
    // The operations take turns, so that a busy moment of the machine falls
    // on all of them alike.
    std::map<std::string, std::vector<double>> times;
    const int reps = reps_for(n);
    for (int r = 0; r < reps; ++r) {
      for (const Operation& op : operations) {
        if (op.setup) op.setup();
        const auto start = Clock::now();
        op.body();
        times[op.name].push_back(seconds_since(start));
      }
    }
    for (const Operation& op : operations)
      std::printf("#fig %d %u %s %.4f\n", threads, n, op.name, median(times[op.name]) * 1e6);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    child(std::atoi(argv[2]));
    return 0;
  }
  int rounds = 3;
  if (argc >= 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));

  // figures[threads][n][name]: one value per round.
  std::map<int, std::map<unsigned, std::map<std::string, std::vector<double>>>> figures;
  std::map<int, std::string> pool;
  for (int round = 0; round < rounds; ++round) {
    for (int threads : {1, 8}) {
      const std::string command =
          "RAYON_NUM_THREADS=" + std::to_string(threads) + " " + argv[0] + " --child " + std::to_string(threads);
      FILE* pipe = popen(command.c_str(), "r");
      if (pipe == nullptr) return 1;
      char line[256];
      while (std::fgets(line, sizeof line, pipe) != nullptr) {
        int t = 0;
        unsigned n = 0;
        char name[32];
        double us = 0;
        char size[32];
        if (std::sscanf(line, "#fig %d %u %31s %lf", &t, &n, name, &us) == 4) figures[t][n][name].push_back(us);
        else if (std::sscanf(line, "#pool %31s", size) == 1) pool[threads] = size;
      }
      if (pclose(pipe) != 0) return 1;
    }
  }

  std::printf("pool sizes: %s and %s threads; %d rounds, 1 and 8 threads alternated\n", pool[1].c_str(),
              pool[8].c_str(), rounds);
  std::printf("median us [range over rounds]; x = 8-thread speed-up (goal >= 2 at n = 14, 16, 18; not below %.2f from 12 to 20)\n", kSlower);
  const char* names[] = {"pass", "H", "RX", "CNOT", "measure"};
  bool slower = false, short_of_goal = false;
  for (unsigned n = kSmallest; n <= kLargest; ++n) {
    std::printf("n = %2u\n", n);
    for (const char* name : names) {
      const std::vector<double>& one = figures[1][n][name];
      const std::vector<double>& eight = figures[8][n][name];
      if (one.empty() || eight.empty()) continue;
      const double a = median(one), b = median(eight);
      const double speedup = a / b;
      const bool gate = std::strcmp(name, "pass") != 0;
      const bool goal_size = n == 14 || n == 16 || n == 18;
      const char* mark = speedup < kSlower ? "  SLOWER" : gate && goal_size && speedup < 2 ? "  below 2x" : "";
      slower = slower || speedup < kSlower;
      short_of_goal = short_of_goal || (gate && goal_size && speedup < 2);
      std::printf("  %-8s 1 thread %9.2f [%8.2f, %8.2f]   8 threads %9.2f [%8.2f, %8.2f]   x %5.2f%s\n", name, a,
                  *std::min_element(one.begin(), one.end()), *std::max_element(one.begin(), one.end()), b,
                  *std::min_element(eight.begin(), eight.end()), *std::max_element(eight.begin(), eight.end()),
                  speedup, mark);
    }
  }
  std::printf("%s\n", slower        ? "some figure is slower on 8 threads than on 1"
                      : short_of_goal ? "nothing slower on 8 threads; some gate below 2x at n = 14, 16 or 18"
                                      : "every goal met");
  return 0;
}
