// A host reading the whole state of a dense register through the C
// interface: H on every qubit and RX on one (so that every amplitude has
// both parts), a dump of every qubit, the run stored into the process
// (fenn_run_and_set_result), then every basis state and amplitude read
// through plim_dump_*. The same program without its dump is run too, so
// that the dump's own share shows (the difference); both end with a
// measurement of one qubit, which keeps the gates from being dropped. The
// simulator's dump is timed alone as well. Every figure is printed beside
// one parallel copy of the amplitude list on the same pool in the same run,
// and beside the first touch of fresh memory as large as the dump: on
// machines where fresh pages are slow to come by, that bounds a dump in a
// fresh process.
//
// Last, the cost of one plim_dump_state call in a host's loop over every
// state of a 22-qubit dump, through the shared library as a host loads it,
// beside the same loop reading the same words from a plain array.
//   bench_dump_read [qubits...]   (default 12 16 20 24)
// Goals (8 threads): the simulator's dump plus the host's read at most 8
// copies of the list at 16, 20 and 24 qubits and 20 us at 12; a
// plim_dump_state call at most 1.5 ns in the host's loop.
#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "fenn.h"
#include "fenn/src/dense/dense_simulator.hpp"
#include "fenn/src/runtime/worker_pool.hpp"
#include "plim.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best of this many; small registers take many more, their figures being
// microseconds on a shared machine.
int repeats_for(uint64_t qubits) { return qubits <= 16 ? 200 : qubits <= 20 ? 20 : 5; }

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double best_seconds(int repeats, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

void check(int code, const char* what) {
  if (code != 0) {
    std::fprintf(stderr, "%s failed with %d\n", what, code);
    std::exit(1);
  }
}

// One parallel copy of 2^n amplitudes (two doubles each) on the pool.
double parallel_copy_seconds(uint64_t qubits) {
  const uint64_t doubles = uint64_t{2} << qubits;
  std::vector<double> from(doubles, 0.5), to(doubles, 0.0);
  return best_seconds(repeats_for(qubits), [&] {
    fenn::runtime::parallel_for(doubles, [&](uint64_t begin, uint64_t end) {
      std::memcpy(to.data() + begin, from.data() + begin, (end - begin) * sizeof(double));
    });
    asm volatile("" : : "r"(to.data()) : "memory");
  });
}

// Fresh memory written once, as much as a full dump's three lists (a word,
// a real and an imaginary part per state), huge pages asked for as the dump
// does: a dump in a fresh process cannot beat the machine's first touch.
double first_touch_seconds(uint64_t qubits) {
  const std::size_t bytes = std::size_t{24} << qubits;
  return best_seconds(repeats_for(qubits), [&] {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) std::exit(1);
    madvise(memory, bytes, MADV_HUGEPAGE);
    std::memset(memory, 1, bytes);
    asm volatile("" : : "r"(memory) : "memory");
    munmap(memory, bytes);
  });
}

// The C functions a program and its read need, from one library: this
// program's own (linked in) or the shared library as a host loads it.
struct Interface {
  decltype(&plim_process_new) process_new = plim_process_new;
  decltype(&plim_process_delete) process_delete = plim_process_delete;
  decltype(&plim_process_allocate_qubit) allocate_qubit = plim_process_allocate_qubit;
  decltype(&plim_process_apply_gate) apply_gate = plim_process_apply_gate;
  decltype(&plim_process_measure) measure = plim_process_measure;
  decltype(&plim_process_dump) dump = plim_process_dump;
  decltype(&plim_process_prepare_for_execution) prepare = plim_process_prepare_for_execution;
  decltype(&fenn_run_and_set_result) run = fenn_run_and_set_result;
  decltype(&plim_qubit_delete) qubit_delete = plim_qubit_delete;
  decltype(&plim_future_delete) future_delete = plim_future_delete;
  decltype(&plim_dump_delete) dump_delete = plim_dump_delete;
  decltype(&plim_dump_states_size) states_size = plim_dump_states_size;
  decltype(&plim_dump_state) state = plim_dump_state;
  decltype(&plim_dump_amplitudes_real) amplitudes_real = plim_dump_amplitudes_real;
  decltype(&plim_dump_amplitudes_imag) amplitudes_imag = plim_dump_amplitudes_imag;
};

template <class F>
void resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) {
    std::fprintf(stderr, "%s not found: %s\n", name, dlerror());
    std::exit(1);
  }
}

#ifdef PLIM_SHARED_LIBRARY
// The shared library that the build made, loaded as a host loads it: each
// call then goes through a pointer, as a call through the host's procedure
// linkage table does.
Interface shared_interface() {
  void* library = dlopen(PLIM_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", PLIM_SHARED_LIBRARY, dlerror());
    std::exit(1);
  }
  Interface c;
  resolve(library, "plim_process_new", c.process_new);
  resolve(library, "plim_process_delete", c.process_delete);
  resolve(library, "plim_process_allocate_qubit", c.allocate_qubit);
  resolve(library, "plim_process_apply_gate", c.apply_gate);
  resolve(library, "plim_process_measure", c.measure);
  resolve(library, "plim_process_dump", c.dump);
  resolve(library, "plim_process_prepare_for_execution", c.prepare);
  resolve(library, "fenn_run_and_set_result", c.run);
  resolve(library, "plim_qubit_delete", c.qubit_delete);
  resolve(library, "plim_future_delete", c.future_delete);
  resolve(library, "plim_dump_delete", c.dump_delete);
  resolve(library, "plim_dump_states_size", c.states_size);
  resolve(library, "plim_dump_state", c.state);
  resolve(library, "plim_dump_amplitudes_real", c.amplitudes_real);
  resolve(library, "plim_dump_amplitudes_imag", c.amplitudes_imag);
  return c;
}
#endif

constexpr double kAngle = 0.3;

// H on every qubit, RX on the first, a dump of every qubit when asked, then
// a measurement of the last qubit, prepared.
struct Program {
  const Interface& c;
  Process* process = nullptr;
  std::vector<Qubit*> register_;
  Dump* dump = nullptr;
  Future* measured = nullptr;

  Program(const Interface& interface, uint64_t qubits, bool with_dump)
      : c(interface), register_(qubits) {
    check(c.process_new(1, &process), "plim_process_new");
    for (Qubit*& qubit : register_) {
      check(c.allocate_qubit(process, 0, &qubit), "allocate");
      check(c.apply_gate(process, PLIM_GATE_HADAMARD, 0.0, qubit), "hadamard");
    }
    check(c.apply_gate(process, PLIM_GATE_RX, kAngle, register_[0]), "rx");
    if (with_dump) check(c.dump(process, register_.data(), qubits, &dump), "dump");
    check(c.measure(process, &register_.back(), 1, &measured), "measure");
    check(c.prepare(process), "prepare");
  }
  ~Program() {
    if (dump != nullptr) c.dump_delete(dump);
    c.future_delete(measured);
    for (Qubit* qubit : register_) c.qubit_delete(qubit);
    c.process_delete(process);
  }

  double run() const {
    const auto start = Clock::now();
    check(c.run(process, 0), "fenn_run_and_set_result");
    return seconds_since(start);
  }
};

// Every basis state and amplitude of the dump read through the readers, as
// a host reads them; returns the seconds taken and adds to `sum` what it read.
double read_all(const Interface& c, Dump* dump, uint64_t qubits, double& sum) {
  const auto start = Clock::now();
  size_t states = 0, size = 0;
  const double* real = nullptr;
  const double* imag = nullptr;
  check(c.states_size(dump, &states), "plim_dump_states_size");
  check(c.amplitudes_real(dump, &real, &size), "plim_dump_amplitudes_real");
  check(c.amplitudes_imag(dump, &imag, &size), "plim_dump_amplitudes_imag");
  for (size_t i = 0; i < states; ++i) {
    const uint64_t* words = nullptr;
    size_t count = 0;
    check(c.state(dump, i, &words, &count), "plim_dump_state");
    sum += static_cast<double>(words[count - 1]) + real[i] + imag[i];
  }
  const double seconds = seconds_since(start);
  if (states != (size_t{1} << qubits)) {
    std::fprintf(stderr, "expected %zu states, got %zu\n", size_t{1} << qubits, states);
    std::exit(1);
  }
  return seconds;
}

struct Figures {
  double bare = 1e300;    // the run without its dump
  double dumped = 1e300;  // the run with it
  double read = 1e300;    // every state and amplitude through plim_dump_*
  double sum = 0.0;       // what the reads added up, so that nothing is optimised away
};

// Each run on a fresh process, so that no earlier payload is released in it.
Figures best_runs(uint64_t qubits) {
  const Interface c;
  Figures best;
  for (int i = 0; i < repeats_for(qubits); ++i) {
    {
      const Program bare(c, qubits, false);
      best.bare = std::min(best.bare, bare.run());
    }
    const Program dumped(c, qubits, true);
    best.dumped = std::min(best.dumped, dumped.run());
    best.read = std::min(best.read, read_all(c, dumped.dump, qubits, best.sum));
  }
  return best;
}

// The simulator's dump alone, without the run around it: the share of the
// end-to-end figure that the collection takes, free of the gates' noise.
double simulator_dump_seconds(uint64_t qubits) {
  plim::Metrics metrics;
  metrics.qubit_simultaneous = qubits;
  auto simulator = fenn::dense::DenseSimulator::create(metrics);
  if (!simulator) std::exit(1);
  std::vector<uint64_t> positions(qubits);
  for (uint64_t p = 0; p < qubits; ++p) {
    positions[p] = p;
    simulator->hadamard(p, {});
  }
  simulator->rx(kAngle, 0, {});
  return best_seconds(repeats_for(qubits), [&] {
    const plim::DumpData data = simulator->dump(positions);
    asm volatile("" : : "r"(&data) : "memory");
  });
}

// What the least reader of this shape costs here: a call that checks the
// index against a plain list's length and lends its word, nothing else.
struct PlainStates {
  std::size_t count = 0;
  std::size_t width = 0;
  const uint64_t* words = nullptr;
};

[[gnu::noinline]] int plain_state(Dump* dump, size_t index, const uint64_t** state, size_t* size) {
  const auto* plain = reinterpret_cast<const PlainStates*>(dump);
  if (index >= plain->count) return 2;
  *state = plain->words + index * plain->width;
  *size = plain->width;
  return 0;
}

// Nanoseconds per state of a host's loop that reads every state through
// `read`, best of several loops; adds the words it read to `sum`.
double loop_seconds(decltype(&plim_dump_state) read, Dump* dump, size_t states, uint64_t& sum) {
  constexpr int kLoops = 9;
  const double seconds = best_seconds(kLoops, [&] {
    uint64_t words_read = 0;
    for (size_t i = 0; i < states; ++i) {
      const uint64_t* words = nullptr;
      size_t count = 0;
      if (read(dump, i, &words, &count) != 0) std::exit(1);
      words_read += words[count - 1];
    }
    sum += words_read;
  });
  return seconds / static_cast<double>(states) * 1e9;
}

// One plim_dump_state call in a host's loop over every state of a dump of
// `qubits` qubits, beside the same loop through the least reader of that
// shape and a loop that reads the same words from a plain array.
void per_call(const Interface& c, const char* through, uint64_t qubits) {
  const Program program(c, qubits, true);
  program.run();
  size_t states = 0;
  check(c.states_size(program.dump, &states), "plim_dump_states_size");
  std::vector<uint64_t> plain;
  size_t width = 0;
  for (size_t i = 0; i < states; ++i) {
    const uint64_t* words = nullptr;
    check(c.state(program.dump, i, &words, &width), "plim_dump_state");
    plain.insert(plain.end(), words, words + width);
  }
  uint64_t sum_calls = 0, sum_least = 0, sum_plain = 0;
  const double calls = loop_seconds(c.state, program.dump, states, sum_calls);
  PlainStates least{states, width, plain.data()};
  // Through a pointer the compiler cannot see into, as the library's is.
  decltype(&plim_dump_state) least_read = plain_state;
  asm volatile("" : "+r"(least_read));
  const double least_calls =
      loop_seconds(least_read, reinterpret_cast<Dump*>(&least), states, sum_least);
  const double array = best_seconds(9, [&] {
    const uint64_t* words = plain.data();
    asm volatile("" : "+r"(words));
    uint64_t words_read = 0;
    for (size_t i = 0; i < states; ++i) words_read += words[i * width + width - 1];
    sum_plain += words_read;
  });
  if (sum_calls != sum_plain || sum_least != sum_plain) {
    std::fprintf(stderr, "the calls read other words than the array holds\n");
    std::exit(1);
  }
  std::printf(
      "plim_dump_state (%s) in a loop over 2^%llu states: %5.2f ns a call | the least call of "
      "that shape: %5.2f ns | the same words from a plain array: %5.2f ns a state\n",
      through, static_cast<unsigned long long>(qubits), calls, least_calls,
      array / static_cast<double>(states) * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {12, 16, 20, 24};
  std::printf("%zu worker threads; best of %d (n <= 16), %d (n <= 20) or %d runs\n",
              fenn::runtime::worker_count(), repeats_for(16), repeats_for(20), repeats_for(24));
  for (uint64_t n : sizes) {
    const double copy = parallel_copy_seconds(n);
    const Figures runs = best_runs(n);
    const double dump = runs.dumped - runs.bare;
    const double collect = simulator_dump_seconds(n);
    const double touch = first_touch_seconds(n);
    const double states = static_cast<double>(uint64_t{1} << n);
    std::printf("n = %2llu  copy %9.1f us | first touch of the dump's bytes %9.1f us (%5.1f copies)\n",
                static_cast<unsigned long long>(n), copy * 1e6, touch * 1e6, touch / copy);
    std::printf(
        "n = %2llu  run without dump %9.1f us (%5.1f copies) | with dump %9.1f us (%5.1f) | "
        "difference %9.1f us (%5.1f) | simulator dump %9.1f us (%5.1f, %5.2f ns a state) | host "
        "read %9.1f us (%5.1f, %5.2f ns a state)\n",
        static_cast<unsigned long long>(n), runs.bare * 1e6, runs.bare / copy, runs.dumped * 1e6,
        runs.dumped / copy, dump * 1e6, dump / copy, collect * 1e6, collect / copy,
        collect / states * 1e9, runs.read * 1e6, runs.read / copy, runs.read / states * 1e9);
    std::printf("n = %2llu  dump + read %9.1f us = %5.1f copies  [%g]\n",
                static_cast<unsigned long long>(n), (collect + runs.read) * 1e6,
                (collect + runs.read) / copy, runs.sum);
  }
  per_call(Interface{}, "linked in", 22);
#ifdef PLIM_SHARED_LIBRARY
  per_call(shared_interface(), "shared library", 22);
#endif
  return 0;
}
