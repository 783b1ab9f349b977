// The magnitude against the C library's hypot, bit for bit: the scalar form
// and the block forms on every kernel path this processor has, on random
// pairs over the whole exponent range, on a table of special values, and on
// every length and start that takes the block forms' tails.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fenn/src/math/magnitude.hpp"
#include "tests/math/hypot_pairs.hpp"

namespace {

using fenn::Amplitude;
using fenn::runtime::KernelPath;

constexpr uint64_t kRandomPairs = 10'000'000;
constexpr uint64_t kSeed = 20190412;

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// Both doubles, bit for bit, or the pair and both results in hexadecimal.
::testing::AssertionResult same_as_hypot(Amplitude a, double got) {
  const double want = std::hypot(a.re, a.im);
  if (bits(got) == bits(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "hypot(" << hex(a.re) << ", " << hex(a.im) << ") is " << hex(want)
                                       << ", got " << hex(got);
}

// Two sums of squares agree: bit for bit, or both not a number. Once the sum
// is one, each addition keeps one of two not-a-number operands, and which one
// is the compiler's choice (it may swap the operands of an addition).
::testing::AssertionResult same_sum(double got, double want) {
  if (bits(got) == bits(want) || (std::isnan(got) && std::isnan(want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "sum " << hex(got) << " where the plain loop gives " << hex(want);
}

// sum + hypot(in[0])^2 + ..., added in index order.
double plain_sum(const Amplitude* in, std::size_t count, double sum) {
  for (std::size_t i = 0; i < count; ++i) {
    const double m = std::hypot(in[i].re, in[i].im);
    sum += m * m;
  }
  return sum;
}

// The parts of the special table: zeros, subnormals, the ends of the range
// computed inline and their neighbours, the largest finite, infinities,
// not-a-number values of either sign, and a few ordinary values.
std::vector<double> special_parts() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> magnitudes{0.0,
                                 std::numeric_limits<double>::denorm_min(),
                                 0x1.8p-1070,
                                 std::nextafter(0x1p-1022, 0.0),
                                 0x1p-1022,
                                 0x1p-600,
                                 0x1p-537,
                                 0x1p-506,
                                 std::nextafter(0x1p-471, 0.0),
                                 0x1p-471,
                                 std::nextafter(0x1p-471, 1.0),
                                 0x1.8p-471,
                                 0x1p-300,
                                 1e-15,
                                 0.7071067811865476,
                                 1.0,
                                 3.0,
                                 4.0,
                                 0x1p300,
                                 std::nextafter(0x1p511, 0.0),
                                 0x1p511,
                                 std::nextafter(0x1p511, inf),
                                 0x1p600,
                                 std::numeric_limits<double>::max(),
                                 inf,
                                 nan,
                                 std::bit_cast<double>(uint64_t{0x7FF0000000000001})};  // signalling
  std::vector<double> parts;
  for (double m : magnitudes) {
    parts.push_back(m);
    parts.push_back(-m);
  }
  return parts;
}

// Every pair of special parts, and pairs below the range computed inline
// where the unscaled operations round otherwise than the library (ties that
// a product rounded in the subnormal range moves).
std::vector<Amplitude> special_pairs() {
  const std::vector<double> parts = special_parts();
  std::vector<Amplitude> pairs{{0x1.52380dbbdf96ap-486, 0x1.26406e6p-512},
                               {0x1.e383087abb95p-487, -0x1.895975bp-512},
                               {0x1.2a23fbe000001p-519, 0x1.5b37cb745711p-493},
                               {-0x1.36b519a71a40ep-530, 0x1.1f52c89587105p-506}};
  for (double x : parts)
    for (double y : parts) pairs.push_back({x, y});
  return pairs;
}

std::vector<Amplitude> random_pairs(uint64_t first, uint64_t count) {
  std::vector<Amplitude> pairs(count);
  for (uint64_t i = 0; i < count; ++i) pairs[i] = hypot_pairs::pair_at(kSeed, first + i);
  return pairs;
}

// Amplitudes as a state holds them, both parts of either sign in [2^-24, 1),
// whose squares sum to finite values that every rounding shows in.
std::vector<Amplitude> state_amplitudes(std::size_t count) {
  std::vector<Amplitude> list(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t r0 = hypot_pairs::mix(kSeed + 2 * i);
    const uint64_t r1 = hypot_pairs::mix(kSeed + 2 * i + 1);
    list[i] = {hypot_pairs::make(1022 - static_cast<int64_t>(r0 >> 59), r0, r0 >> 58),
               hypot_pairs::make(1022 - static_cast<int64_t>(r1 >> 59), r1, r1 >> 58)};
  }
  return list;
}

TEST(Magnitude, ScalarFormMatchesHypotOnRandomPairs) {
  const uint64_t chunk = 1 << 16;
  for (uint64_t first = 0; first < kRandomPairs; first += chunk)
    for (const Amplitude& a : random_pairs(first, chunk)) ASSERT_TRUE(same_as_hypot(a, fenn::magnitude(a)));
}

TEST(Magnitude, ScalarFormMatchesHypotOnSpecialValues) {
  for (const Amplitude& a : special_pairs()) EXPECT_TRUE(same_as_hypot(a, fenn::magnitude(a)));
}

// The draw does reach every kind of lane: both correction formulas, a zero
// part, and the library's.
TEST(Magnitude, RandomPairsTakeEveryBranch) {
  uint64_t near = 0, far = 0, zero = 0, library = 0;
  for (const Amplitude& a : random_pairs(0, 1 << 20)) {
    const double x = std::fabs(a.re), y = std::fabs(a.im);
    const double big = std::fmax(x, y), small = std::fmin(x, y);
    if (!fenn::math::scalar::hypot_lanes(a.re, a.im).exact) ++library;
    else if (small == 0.0) ++zero;
    else if (std::sqrt(big * big + small * small) <= 2 * small) ++near;
    else ++far;
  }
  EXPECT_GT(near, 10000u);
  EXPECT_GT(far, 10000u);
  EXPECT_GT(zero, 100u);
  EXPECT_GT(library, 10000u);
}

class MagnitudePath : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!fenn::runtime::kernel_path_available(GetParam()))
      GTEST_SKIP() << "this processor lacks the " << name(GetParam()) << " path";
  }

 public:
  static std::string name(KernelPath path) {
    switch (path) {
      case KernelPath::Avx512: return "Avx512";
      case KernelPath::Avx2: return "Avx2";
      default: return "Baseline";
    }
  }
};

// The block form's magnitudes of `pairs`, each against hypot.
void expect_magnitudes_exact(const std::vector<Amplitude>& pairs, KernelPath path) {
  std::vector<double> out(pairs.size());
  fenn::magnitudes(pairs.data(), pairs.size(), out.data(), path);
  for (std::size_t i = 0; i < pairs.size(); ++i) ASSERT_TRUE(same_as_hypot(pairs[i], out[i])) << "index " << i;
}

TEST_P(MagnitudePath, BlockFormMatchesHypotOnRandomPairs) {
  const uint64_t chunk = 1 << 16;
  for (uint64_t first = 0; first < kRandomPairs; first += chunk) {
    expect_magnitudes_exact(random_pairs(first, chunk), GetParam());
    if (HasFatalFailure()) return;
  }
}

// Each special pair on its own, so that an infinite or not-a-number sum
// shows which pair made it.
TEST_P(MagnitudePath, BlockFormsMatchHypotOnSpecialValues) {
  const std::vector<Amplitude> pairs = special_pairs();
  expect_magnitudes_exact(pairs, GetParam());
  for (const Amplitude& a : pairs)
    EXPECT_TRUE(same_sum(fenn::add_squared_magnitudes(&a, 1, 0.5, GetParam()), plain_sum(&a, 1, 0.5)))
        << hex(a.re) << ", " << hex(a.im);
}

// Sums over a state's amplitudes of many lengths, each from its own start,
// and over a whole list, have the plain loop's bits.
TEST_P(MagnitudePath, SumOfSquaresHasThePlainLoopBits) {
  const std::vector<Amplitude> list = state_amplitudes(1 << 17);
  for (std::size_t start = 0, length = 0; start + length <= list.size(); start += length + 1, length = (length * 7 + 3) % 1000) {
    const double initial = static_cast<double>(length) * 0x1p-7;
    ASSERT_TRUE(same_sum(fenn::add_squared_magnitudes(list.data() + start, length, initial, GetParam()),
                         plain_sum(list.data() + start, length, initial)))
        << "start " << start << ", length " << length;
  }
  EXPECT_TRUE(same_sum(fenn::add_squared_magnitudes(list.data(), list.size(), 0.0, GetParam()),
                       plain_sum(list.data(), list.size(), 0.0)));
}

// A state's amplitudes with a special pair at every third place, so that
// the library's lanes fall at every position of a register.
std::vector<Amplitude> mixed_pairs(std::size_t count) {
  const std::vector<Amplitude> specials = special_pairs();
  std::vector<Amplitude> pairs = state_amplitudes(count);
  for (std::size_t i = 0; i < count; i += 3) pairs[i] = specials[(i * 37) % specials.size()];
  return pairs;
}

TEST_P(MagnitudePath, BlockFormsAgreeWithScalarFormOnEveryLengthAndStart) {
  constexpr double kGuard = -1.0;
  for (const std::vector<Amplitude>& pairs : {state_amplitudes(64), mixed_pairs(64)}) {
    for (std::size_t start = 0; start < 9; ++start) {
      for (std::size_t length = 0; length <= 40; ++length) {
        const Amplitude* in = pairs.data() + start;
        // The output starts anywhere in a cache line, with a guard on either
        // side.
        std::vector<double> buffer(length + 10, kGuard);
        double* out = buffer.data() + 1 + start % 8;
        fenn::magnitudes(in, length, out, GetParam());
        double want_sum = 1.25;
        for (std::size_t i = 0; i < length; ++i) {
          const double m = fenn::magnitude(in[i]);
          ASSERT_EQ(bits(out[i]), bits(m)) << "start " << start << ", length " << length << ", index " << i;
          want_sum += m * m;
        }
        ASSERT_EQ(bits(out[-1]), bits(kGuard)) << "start " << start << ", length " << length;
        ASSERT_EQ(bits(out[length]), bits(kGuard)) << "start " << start << ", length " << length;
        ASSERT_TRUE(same_sum(fenn::add_squared_magnitudes(in, length, 1.25, GetParam()), want_sum))
            << "start " << start << ", length " << length;
      }
    }
  }
}

// The forms without a path take the active one.
TEST(Magnitude, BlockFormsWithoutPathAgreeWithEveryPath) {
  const std::vector<Amplitude> pairs = random_pairs(0, 1000);
  std::vector<double> active(pairs.size()), on_path(pairs.size());
  fenn::magnitudes(pairs.data(), pairs.size(), active.data());
  const double active_sum = fenn::add_squared_magnitudes(pairs.data(), pairs.size(), 0.0);
  for (KernelPath path : {KernelPath::Baseline, KernelPath::Avx2, KernelPath::Avx512}) {
    fenn::magnitudes(pairs.data(), pairs.size(), on_path.data(), path);
    for (std::size_t i = 0; i < pairs.size(); ++i) ASSERT_EQ(bits(active[i]), bits(on_path[i]));
    ASSERT_TRUE(same_sum(fenn::add_squared_magnitudes(pairs.data(), pairs.size(), 0.0, path), active_sum));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, MagnitudePath,
                         ::testing::Values(KernelPath::Baseline, KernelPath::Avx2, KernelPath::Avx512),
                         [](const ::testing::TestParamInfo<KernelPath>& path) { return MagnitudePath::name(path.param); });

}  // namespace
