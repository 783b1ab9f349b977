#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "fenn/src/runtime/thread_rng.hpp"
#include "tests/dense/dense_fixture.hpp"
#include "tests/dense/measure_reference.hpp"

namespace dense_test {
namespace {

constexpr double kS = 0.7071067811865476;

TEST(DenseMeasure, HadamardGivesHalfAndHalfAndCollapses) {
  constexpr int kRuns = 4000;
  int ones = 0;
  for (int n = 0; n < kRuns; ++n) {
    DenseSimulator sim = make(2);
    sim.hadamard(1, {});
    const uint8_t bit = *sim.measure(1);
    ones += bit;
    // The survivor is scaled by 1/sqrt(p) of the drawn outcome, p from 1 - p1
    // for outcome 0.
    const double p1 = kS * kS;
    const double p = bit ? p1 : 1.0 - p1;
    const Amplitude kept = sim.state()[bit ? 2 : 0];
    ASSERT_EQ(kept.re, kS * (1.0 / std::sqrt(p)));
    ASSERT_EQ(sim.state()[bit ? 0 : 2], (Amplitude{0.0, 0.0}));
  }
  // Four standard deviations of a fair coin.
  const double sigma = std::sqrt(0.25 / kRuns);
  EXPECT_NEAR(static_cast<double>(ones) / kRuns, 0.5, 4 * sigma);
}

TEST(DenseMeasure, ParallelSumOverALargeRegister) {
  // 16 qubits, qubit 5 in superposition: the pool sums the halves.
  int ones = 0;
  for (int n = 0; n < 200; ++n) {
    DenseSimulator sim = make(16);
    sim.hadamard(5, {});
    sim.pauli_x(15, {});
    const uint8_t bit = *sim.measure(5);
    ones += bit;
    EXPECT_EQ(*sim.measure(15), 1);
    EXPECT_NEAR(norm(sim), 1.0, 1e-15);
  }
  EXPECT_GT(ones, 40);
  EXPECT_LT(ones, 160);
}

TEST(DenseMeasure, UnsampleableWeightsAreRefusedWithoutCollapse) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    fenn::Matrix m;  // applied to |0>: its first column becomes the state
  };
  const Case cases[] = {
      {"NaN", {{{0, 0}, {std::nan(""), 0}, {0, 0}, {0, 0}}}},
      {"infinite", {{{0, 0}, {inf, 0}, {0, 0}, {0, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DenseSimulator sim = make(1);
    sim.unitary(c.m, 0, {});
    const auto before = amplitudes(sim);
    auto result = sim.measure(0);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), fenn::FennError::UndefinedError);
    const auto after = amplitudes(sim);
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(same_bits(after[i], before[i])) << i;
  }
}

// ---------- Lists of measurements against the one-by-one reference
//
// Collapses stay pending and sums read only what they did not zero; the
// outcomes, the draws and every amplitude's bits must be those of a full sum
// and a full collapse per measured qubit.

double random_angle(std::mt19937_64& rng) { return std::uniform_real_distribution<double>(-3.0, 3.0)(rng); }

// Amplitudes with both parts. With `definite`, about a quarter of the
// qubits stay |0> and a quarter |1> (weights of exactly 0 or 1); the others
// are put in superposition and entangled by controlled rotations that only
// target them. `spoiled` then makes some amplitudes NaN or infinite, behind
// controls, so that a list may meet an unsampleable weight anywhere.
DenseSimulator random_state(unsigned qubits, std::mt19937_64& rng, double spoiled = 0.0,
                            bool definite = true) {
  DenseSimulator sim = make(qubits);
  std::vector<uint64_t> mixed;
  for (uint64_t q = 0; q < qubits; ++q) {
    const auto kind = definite ? rng() % 4 : 2;
    if (kind == 1) sim.pauli_x(q, {});
    if (kind < 2) continue;
    sim.hadamard(q, {});
    sim.rx(random_angle(rng), q, {});
    mixed.push_back(q);
  }
  if (mixed.empty()) return sim;
  for (unsigned k = 0; k < 2 * qubits; ++k) {
    const uint64_t target = mixed[rng() % mixed.size()];
    const uint64_t control = rng() % qubits;
    const Positions controls = control == target ? Positions{} : Positions{control};
    switch (rng() % 3) {
      case 0: sim.ry(random_angle(rng), target, controls); break;
      case 1: sim.rz(random_angle(rng), target, controls); break;
      default: sim.rx(random_angle(rng), target, controls);
    }
  }
  if (spoiled != 0.0) {
    Positions controls;
    for (uint64_t q = 0; q < qubits && controls.size() < 2; ++q)
      if (q != mixed.front() && rng() % 2 == 0) controls.push_back(q);
    sim.unitary({{{spoiled, 0}, {0, 0}, {0, 0}, {1, 0}}}, mixed.front(), controls);
  }
  return sim;
}

// Lists of positions, measured as the engine does, the last listed first:
// every list of 1 to n positions, repeats included, for up to 4 qubits;
// beyond, both orders of all positions, a shuffled one and random lists
// with repeats.
std::vector<Positions> lists_for(unsigned qubits, std::mt19937_64& rng) {
  std::vector<Positions> lists;
  if (qubits <= 4) {
    for (unsigned length = 1; length <= qubits; ++length) {
      uint64_t count = 1;
      for (unsigned k = 0; k < length; ++k) count *= qubits;
      for (uint64_t code = 0; code < count; ++code) {
        Positions list;
        for (uint64_t c = code; list.size() < length; c /= qubits) list.push_back(c % qubits);
        lists.push_back(list);
      }
    }
    return lists;
  }
  Positions all(qubits);
  std::iota(all.begin(), all.end(), uint64_t{0});
  lists.push_back(all);
  lists.emplace_back(all.rbegin(), all.rend());
  std::shuffle(all.begin(), all.end(), rng);
  lists.push_back(all);
  for (int k = 0; k < 6; ++k) {
    Positions list(1 + rng() % (qubits + 2));
    for (auto& p : list) p = rng() % qubits;
    lists.push_back(list);
  }
  return lists;
}

// The outcomes, the last listed position's first, up to the first
// measurement that cannot be sampled (-1).
template <class Measure>
std::vector<int> measure_list(const Positions& list, Measure measure) {
  std::vector<int> outcomes;
  for (auto p = list.rbegin(); p != list.rend(); ++p) {
    const std::optional<uint8_t> bit = measure(*p);
    outcomes.push_back(bit ? *bit : -1);
    if (!bit) break;
  }
  return outcomes;
}

::testing::AssertionResult same_states(std::span<const Amplitude> got, std::span<const Amplitude> want) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same_bits(got[i], want[i]))
      return ::testing::AssertionFailure() << "index " << i << ": (" << got[i].re << ", " << got[i].im
                                           << ") where one by one gives (" << want[i].re << ", "
                                           << want[i].im << ")";
  return ::testing::AssertionSuccess();
}

// Measures `list` on the simulator and on the one-by-one reference from
// the same generator state.
void expect_same_as_one_by_one(DenseSimulator& sim, unsigned qubits, const Positions& list,
                               const std::array<uint8_t, 32>& seed) {
  OneByOneMeasurement reference(sim.state(), qubits);
  fenn::runtime::seed_thread_rng(seed);
  const std::vector<int> got = measure_list(list, [&](uint64_t p) -> std::optional<uint8_t> {
    const auto bit = sim.measure(p);
    if (!bit) {
      EXPECT_EQ(bit.error(), fenn::FennError::UndefinedError);
      return std::nullopt;
    }
    return *bit;
  });
  const uint64_t next = fenn::runtime::thread_rng_next_u64();
  fenn::runtime::seed_thread_rng(seed);
  const std::vector<int> want = measure_list(list, [&](uint64_t p) { return reference.measure(p); });
  // One output of the generator per measured qubit, no more.
  EXPECT_EQ(next, fenn::runtime::thread_rng_next_u64());
  ASSERT_EQ(got, want);
  ASSERT_TRUE(same_states(sim.state(), reference.state()));
}

std::array<uint8_t, 32> random_seed(std::mt19937_64& rng) {
  std::array<uint8_t, 32> seed;
  for (auto& byte : seed) byte = static_cast<uint8_t>(rng());
  return seed;
}

TEST(DenseMeasureList, SameDrawsOutcomesAndBitsAsOneByOne) {
  PathGuard guard;
  const double inf = std::numeric_limits<double>::infinity();
  for (fenn::dense::KernelPath path : available_paths()) {
    fenn::dense::set_active_kernel_path(path);
    // Up to 17 qubits: the sum is then cut into 16 ranges, the settle into
    // pool tasks.
    for (unsigned qubits : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 11u, 13u, 14u, 15u, 17u}) {
      for (const double spoiled : {0.0, std::nan(""), inf}) {
        const unsigned variant = spoiled == 0.0 ? 0 : std::isinf(spoiled) ? 2 : 1;
        std::mt19937_64 rng(qubits * 1009 + static_cast<unsigned>(path) * 17 + variant);
        const std::vector<Positions> lists = lists_for(qubits, rng);
        for (std::size_t l = 0; l < lists.size(); ++l) {
          SCOPED_TRACE(::testing::Message() << name_of(path) << ", " << qubits << " qubits, spoiled by "
                                            << spoiled << ", list " << l << " of " << lists[l].size());
          DenseSimulator sim = random_state(qubits, rng, spoiled, l % 2 == 0);
          expect_same_as_one_by_one(sim, qubits, lists[l], random_seed(rng));
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// A list large enough that the zeros are streamed past the caches.
TEST(DenseMeasureList, LargeRegisterSameAsOneByOne) {
  constexpr unsigned kQubits = 22;
  std::mt19937_64 rng(22);
  const std::vector<Positions> lists = lists_for(kQubits, rng);
  for (const std::size_t l : {std::size_t{0}, std::size_t{1}, lists.size() - 1}) {
    SCOPED_TRACE(::testing::Message() << "list " << l << " of " << lists[l].size());
    // No qubit left in a basis state: every amplitude is nonzero before.
    DenseSimulator sim = random_state(kQubits, rng, 0.0, false);
    expect_same_as_one_by_one(sim, kQubits, lists[l], random_seed(rng));
    if (HasFatalFailure()) return;
  }
}

// More collapses than the simulator keeps scales for, repeats with other
// scales, weights read between them, and at last one position collapsed
// onto both outcomes, which leaves nothing; through the two halves of a
// measurement.
TEST(DenseMeasureList, LongRunsOfCollapsesBetweenSettles) {
  for (unsigned qubits : {3u, 9u, 14u}) {
    for (const bool contradict : {false, true}) {
      SCOPED_TRACE(::testing::Message() << qubits << " qubits" << (contradict ? ", contradicted" : ""));
      std::mt19937_64 rng(qubits);
      DenseSimulator sim = random_state(qubits, rng);
      OneByOneMeasurement reference(sim.state(), qubits);
      const auto weights_agree = [&](uint64_t q) {
        const double got = sim.probability_of_one(q), want = reference.probability_of_one(q);
        return std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want);
      };
      std::vector<int> fixed(qubits, -1);
      // 150 collapses, about 110 of them with a scale other than 1.
      for (int collapses = 0; collapses < 150; ++collapses) {
        const uint64_t q = rng() % qubits;
        ASSERT_TRUE(weights_agree(q)) << collapses;
        // An outcome that keeps amplitude, so that the state never empties
        // before the contradiction.
        bool has[2] = {false, false};
        for (uint64_t i = 0; i < reference.state().size(); ++i)
          if (reference.state()[i].re != 0.0 || reference.state()[i].im != 0.0) has[(i >> q) & 1] = true;
        bool outcome = fixed[q] >= 0 ? fixed[q] == 1 : has[1] && (!has[0] || rng() % 2 == 0);
        // Early, while the position's first collapse is still pending.
        if (contradict && fixed[q] >= 0 && collapses >= 10) {
          outcome = !outcome;
          collapses = 150;
        }
        fixed[q] = outcome;
        const double scale = rng() % 4 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.9, 1.1)(rng);
        sim.collapse(q, outcome, scale);
        reference.collapse(q, outcome, scale);
      }
      for (uint64_t q = 0; q < qubits; ++q) ASSERT_TRUE(weights_agree(q)) << q;
      ASSERT_TRUE(same_states(sim.state(), reference.state()));
      if (contradict) {
        EXPECT_EQ(norm(sim), 0.0);
      }
    }
  }
}

// Whatever follows a list of measurements sees the collapses first, the gate
// queue included: the same as settling after every measurement.
TEST(DenseMeasureList, WhatFollowsSeesTheCollapses) {
  constexpr unsigned kQubits = 9;
  struct Follow {
    const char* name;
    void (*run)(DenseSimulator&);
  };
  const Follow follows[] = {
      {"gates", [](DenseSimulator& s) {
         s.hadamard(3, {});
         s.rx(0.7, 0, Positions{1});
         s.ry(-1.1, 8, {});
       }},
      {"a measurement and a gate", [](DenseSimulator& s) {
         (void)s.measure(5);
         s.hadamard(5, {});
       }},
      {"a gate on a measured qubit and its measurement, three times", [](DenseSimulator& s) {
         s.rx(0.9, 2, {});
         ASSERT_TRUE(s.measure(2).has_value());
         s.hadamard(7, {});
         ASSERT_TRUE(s.measure(7).has_value());
         s.rx(-0.4, 4, {});
         ASSERT_TRUE(s.measure(4).has_value());
       }},
      {"a swap", [](DenseSimulator& s) { s.swap(0, 7); }},
      {"pown", [](DenseSimulator& s) { (void)s.plugin("pown", "2 3", Positions{0, 1, 2, 3}); }},
      {"a dump", [](DenseSimulator& s) { (void)s.dump(Positions{0, 1}); }},
  };
  for (const Follow& follow : follows) {
    for (const Positions& list : {Positions{2, 0}, Positions{7}, Positions{8, 4, 1}}) {
      SCOPED_TRACE(::testing::Message() << follow.name << " after " << list.size() << " measurements");
      std::array<uint8_t, 32> seed{};
      seed[0] = static_cast<uint8_t>(list.size());
      std::mt19937_64 rng_a(list.size()), rng_b(list.size());
      DenseSimulator pending = random_state(kQubits, rng_a);
      DenseSimulator settled = random_state(kQubits, rng_b);
      // Small blocks, so that the queue holds gates at this size.
      for (DenseSimulator* sim : {&pending, &settled}) {
        ASSERT_TRUE(sim->set_batch_bounds({3, 8, 2, 2, 1, 32}));
      }
      fenn::runtime::seed_thread_rng(seed);
      for (auto p = list.rbegin(); p != list.rend(); ++p) ASSERT_TRUE(pending.measure(*p).has_value());
      follow.run(pending);
      fenn::runtime::seed_thread_rng(seed);
      for (auto p = list.rbegin(); p != list.rend(); ++p) {
        ASSERT_TRUE(settled.measure(*p).has_value());
        (void)settled.state();
      }
      follow.run(settled);
      ASSERT_TRUE(same_states(pending.state(), settled.state()));
    }
  }
}

}  // namespace
}  // namespace dense_test
