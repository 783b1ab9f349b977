#include <gtest/gtest.h>

#include <cmath>

#include "tests/sparse/sparse_support.hpp"

using namespace sparse_test;
using plim::Complex;

TEST(SparseMeasure, DeterminedOutcomesKeepEntriesUnchanged) {
  for (uint64_t qubits : {3u, 100u, 1100u}) {
    SCOPED_TRACE(qubits);
    for (int repeat = 0; repeat < 20; ++repeat) {
      auto simulator = make_simulator(qubits);
      simulator.rx(0.0, 0, {});  // keeps a zero entry beside (1, 0)
      const auto before = dump_map(simulator, {0});
      auto zero = simulator.measure(2);
      ASSERT_TRUE(zero.has_value());
      EXPECT_EQ(*zero, 0);
      EXPECT_EQ(dump_map(simulator, {0}), before);  // scale 1.0

      simulator.pauli_x(2, {});
      auto one = simulator.measure(2);
      ASSERT_TRUE(one.has_value());
      EXPECT_EQ(*one, 1);
      const auto after = dump_map(simulator, {2, 0});
      EXPECT_EQ(after.size(), 2u);
      EXPECT_EQ(after.at(Words{0b10}), (Complex{1.0, 0.0}));
    }
  }
}

// An outcome that drops no entry scales every entry where it lies, by
// 1/sqrt(p1): first p1 = 0.8^2 + 0.8000000000000002^2 = 1.28 (above 1, so
// the outcome is certain), then near 1.
TEST(SparseMeasure, OutcomeThatDropsNothingScalesEveryEntry) {
  for (uint64_t qubits : {3u, 100u}) {
    SCOPED_TRACE(qubits);
    auto simulator = make_simulator(qubits);
    simulator.pauli_x(2, {});
    // |0> on position 0 becomes 0.8 |0> + 0.8000000000000002 |1>.
    simulator.unitary({{{0.8, 0}, {0, 0}, {0.8000000000000002, 0}, {0, 0}}}, 0, {});
    for (int repeat = 0; repeat < 2; ++repeat) {
      const auto before = dump_map(simulator, {2, 0});
      ASSERT_EQ(before.size(), 2u);
      // Two terms: the map's order does not change their sum.
      const double a = std::hypot(before.at(Words{0b10}).re, before.at(Words{0b10}).im);
      const double b = std::hypot(before.at(Words{0b11}).re, before.at(Words{0b11}).im);
      const double scale = 1.0 / std::sqrt(a * a + b * b);
      auto one = simulator.measure(2);
      ASSERT_TRUE(one.has_value());
      EXPECT_EQ(*one, 1);
      const auto after = dump_map(simulator, {2, 0});
      ASSERT_EQ(after.size(), 2u);
      for (const Words& state : {Words{0b10}, Words{0b11}}) {
        const Complex expected = fenn::scale(scale, before.at(state));
        EXPECT_TRUE(same_bits(after.at(state).re, expected.re) && same_bits(after.at(state).im, expected.im))
            << state[0];
      }
    }
  }
}
