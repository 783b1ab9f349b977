// The dense dump collected on the pool against a literal index-by-index
// reading of the list: the same entries, in index order, with the same bits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fenn/src/dense/dense_dump.hpp"

namespace {

using fenn::Amplitude;

// Every index in order; an amplitude is listed when its magnitude is above
// 1e-15 (a NaN magnitude is not); bit k of the word list is bit
// positions[m-1-k] of the index, in one word up to 64 positions and most
// significant word first beyond.
plim::Vector reference_dump(const std::vector<Amplitude>& state,
                            const std::vector<uint64_t>& positions) {
  const std::size_t m = positions.size();
  const std::size_t width = m <= 64 ? 1 : (m + 63) / 64;
  plim::Vector vector;
  for (uint64_t i = 0; i < state.size(); ++i) {
    if (!(std::hypot(state[i].re, state[i].im) > 1e-15)) continue;
    std::vector<uint64_t> words(width, 0);
    for (std::size_t k = 0; k < m; ++k)
      words[width - 1 - k / 64] |= ((i >> positions[m - 1 - k]) & 1) << (k % 64);
    vector.basis_states.push_back(words);
    vector.amplitudes_real.push_back(state[i].re);
    vector.amplitudes_imag.push_back(state[i].im);
  }
  return vector;
}

std::vector<uint64_t> bits_of(const std::vector<double>& values) {
  std::vector<uint64_t> bits;
  for (double value : values) bits.push_back(std::bit_cast<uint64_t>(value));
  return bits;
}

// A list with amplitudes of every kind the threshold sorts: zeros of both
// signs, exactly 1e-15, just above it, NaN, infinities, ordinary values.
std::vector<Amplitude> mixed_state(unsigned qubits, uint64_t seed) {
  std::mt19937_64 random(seed);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Amplitude specials[] = {{0.0, 0.0},  {-0.0, 0.0}, {1e-15, 0.0}, {0.0, -1e-15},
                                {2e-15, 0.0}, {nan, 0.0},  {0.0, inf},   {7e-16, 7e-16}};
  std::vector<Amplitude> state(std::size_t{1} << qubits);
  for (Amplitude& a : state) {
    const uint64_t pick = random() % 16;
    if (pick < std::size(specials)) {
      a = specials[pick];
    } else {
      std::uniform_real_distribution<double> part(-1.0, 1.0);
      a = {part(random), part(random)};
    }
  }
  return state;
}

// Every amplitude ordinary but a few zeros: runs of 64 listed amplitudes
// one after another, with some runs broken.
std::vector<Amplitude> dense_state(unsigned qubits, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  std::vector<Amplitude> state(std::size_t{1} << qubits);
  for (Amplitude& a : state) a = random() % 97 == 0 ? Amplitude{0.0, -0.0} : Amplitude{part(random), part(random)};
  return state;
}

TEST(DenseDump, AgreesWithAnIndexByIndexReading) {
  // 16 qubits: large enough for the pool to split the passes among its
  // tasks; 17: lists long enough to be sized on several threads; 5: fewer
  // amplitudes than one word of the inclusion mask.
  std::vector<uint64_t> many;  // 70 positions, repeats included: two words
  for (uint64_t p = 0; p < 70; ++p) many.push_back((p * 7) % 16);
  struct Case {
    const char* name;
    unsigned qubits;
    std::vector<uint64_t> positions;
  };
  const Case cases[] = {
      {"every position in order", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"every position, the last listed lowest", 16,
       {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"a run of positions down to 7", 16, {10, 9, 8, 7}},
      {"a run that skips one", 16, {10, 9, 7}},
      {"a few, repeated", 16, {3, 9, 3, 15}},
      {"none", 16, {}},
      {"seventy", 16, many},
      {"a larger register, the last listed lowest", 17,
       {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"a small register, the last listed lowest", 5, {4, 3, 2, 1, 0}},
      {"a small register, in order", 5, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    for (const bool dense : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dense ? ", dense state" : ", mixed state"));
      const std::vector<Amplitude> state = dense ? dense_state(c.qubits, 7) : mixed_state(c.qubits, 5);
      const plim::DumpData data = fenn::dense::dump_amplitudes(state, c.positions);
      const auto* vector = std::get_if<plim::Vector>(&data);
      ASSERT_NE(vector, nullptr);
      const plim::Vector expected = reference_dump(state, c.positions);
      EXPECT_EQ(vector->basis_states, expected.basis_states);
      EXPECT_TRUE(vector->basis_states.uniform());
      EXPECT_EQ(bits_of(vector->amplitudes_real), bits_of(expected.amplitudes_real));
      EXPECT_EQ(bits_of(vector->amplitudes_imag), bits_of(expected.amplitudes_imag));
    }
  }
}

TEST(DenseDump, ZeroQubitsAndAnEmptyResult) {
  const plim::DumpData one = fenn::dense::dump_amplitudes(std::vector<Amplitude>{{1.0, 0.0}}, {});
  EXPECT_EQ(std::get<plim::Vector>(one), (plim::Vector{{{0}}, {1.0}, {0.0}}));
  const std::vector<Amplitude> silent(std::size_t{1} << 14, Amplitude{1e-16, 0.0});
  const std::vector<uint64_t> positions = {0, 13};
  const plim::DumpData none = fenn::dense::dump_amplitudes(silent, positions);
  EXPECT_EQ(std::get<plim::Vector>(none), plim::Vector{});
}

}  // namespace
