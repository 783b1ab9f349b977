// errno is how the stand-in says that a call did not take effect, so every
// call that does take effect must leave it as the caller left it, whatever
// its arithmetic met on the way (the cosine of an infinite angle sets EDOM).
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tz_nivra/environment.hpp"

namespace {

using Rotation = void (*)(TzEnvironment*, uint32_t, const uint32_t*, uint32_t, double);

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  std::string call;
  std::function<void()> run;
};

// Each call starts from errno EILSEQ, a value no call of the library sets.
void expect_errno_kept(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    errno = EILSEQ;
    c.run();
    EXPECT_EQ(errno, EILSEQ) << c.call;
  }
}

TEST(StandInErrno, EveryCallThatCompletesLeavesErrnoAsItFoundIt) {
  tz_test::Environment environment(3);
  TzEnvironment* env = environment.get();
  const uint32_t controls[] = {1};
  const uint32_t positions[] = {2, 0};
  expect_errno_kept({
      {"hadamard_", [&] { hadamard_(env, 0, nullptr, 0); }},
      {"sigma_x", [&] { sigma_x(env, 1, nullptr, 0); }},
      {"sigma_y", [&] { sigma_y(env, 2, controls, 1); }},
      {"sigma_z", [&] { sigma_z(env, 0, controls, 1); }},
      {"phase", [&] { phase(env, 0, nullptr, 0, 0.5); }},
      {"rx", [&] { rx(env, 1, nullptr, 0, 0.5); }},
      {"ry", [&] { ry(env, 2, nullptr, 0, 0.5); }},
      {"rz", [&] { rz(env, 0, nullptr, 0, 0.5); }},
      {"swap", [&] { swap(env, 0, 2); }},
      {"plugin_pown", [&] { plugin_pown(env, 3, 1, 3); }},
      {"measure_", [&] { EXPECT_LE(measure_(env, 1), 1); }},
      {"dump", [&] { delete_dump(dump(env, positions, 2)); }},
      {"dump_data", [&] {
         TzDump* snapshot = dump(env, positions, 2);
         errno = EILSEQ;
         int32_t count = 0;
         EXPECT_NE(dump_data(snapshot, &count), nullptr);
         delete_dump(snapshot);
       }},
      {"create_environment", [] { delete_environment(create_environment(50)); }},
  });
}

// The stand-in's own teardown and its answers to NULL handles are calls
// that complete too.
TEST(StandInErrno, ReleasesAndNullHandlesLeaveErrnoAsItFoundIt) {
  const uint32_t positions[] = {0};
  expect_errno_kept({
      {"delete_environment", [] {
         TzEnvironment* env = create_environment(2);
         hadamard_(env, 0, nullptr, 0);
         errno = EILSEQ;
         delete_environment(env);
       }},
      {"delete_dump", [] {
         TzEnvironment* env = create_environment(2);
         hadamard_(env, 1, nullptr, 0);
         TzDump* snapshot = dump(env, nullptr, 0);
         errno = EILSEQ;
         delete_dump(snapshot);
         delete_environment(env);
       }},
      {"delete_environment(NULL)", [] { delete_environment(nullptr); }},
      {"delete_dump(NULL)", [] { delete_dump(nullptr); }},
      {"rx(NULL)", [] { rx(nullptr, 0, nullptr, 0, kInf); }},
      {"measure_(NULL)", [] { EXPECT_EQ(measure_(nullptr, 0), 0); }},
      {"dump(NULL)", [&] { EXPECT_EQ(dump(nullptr, positions, 1), nullptr); }},
      {"dump_data(NULL)", [] {
         int32_t count = 5;
         EXPECT_EQ(dump_data(nullptr, &count), nullptr);
         EXPECT_EQ(count, 0);
       }},
  });
}

// A rotation by a non-finite angle completes: its factors are not numbers,
// and so is every amplitude that it reaches.
TEST(StandInErrno, RotationsByNonFiniteAnglesCompleteAndLeaveErrnoAsItFoundIt) {
  struct Named {
    const char* name;
    Rotation rotation;
  };
  const Named rotations[] = {{"phase", phase}, {"rx", rx}, {"ry", ry}, {"rz", rz}};
  const uint32_t controls[] = {1};
  for (const Named& r : rotations) {
    for (double angle : {kNaN, kInf, -kInf}) {
      for (bool controlled : {false, true}) {
        const std::string call = std::string(r.name) + "(" + std::to_string(angle) +
                                 (controlled ? ", controlled)" : ")");
        // Every basis state stored, so that every rotation reaches some.
        tz_test::Environment environment(2);
        environment.h(0);
        environment.h(1);
        errno = EILSEQ;
        r.rotation(environment.get(), 0, controlled ? controls : nullptr, controlled ? 1 : 0, angle);
        EXPECT_EQ(errno, EILSEQ) << call;
        bool reached = false;
        for (const auto& [state, amplitude] : environment.state())
          reached = reached || std::isnan(amplitude.real());
        EXPECT_TRUE(reached) << call << " took no effect";
      }
    }
  }
}

TEST(StandInErrno, MoreThanFiftyQubitsIsNoEnvironmentAndEinval) {
  errno = 0;
  EXPECT_EQ(create_environment(51), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

// Weights that are not numbers allow no draw, wherever the NaN stands: on
// both outcomes, on the 0 side alone or on the 1 side alone. measure_ says
// so with ERANGE and leaves every stored amplitude's bits as they were.
TEST(StandInErrno, MeasureOfWeightsItCannotSampleSetsErangeAndKeepsTheState) {
  struct WeightCase {
    const char* name;
    std::function<void(TzEnvironment*)> prepare;
  };
  const WeightCase cases[] = {
      {"rx(NaN) on |0>: both", [](TzEnvironment* env) { rx(env, 0, nullptr, 0, kNaN); }},
      {"rz(inf) on |0>: the 0 side", [](TzEnvironment* env) { rz(env, 0, nullptr, 0, kInf); }},
      {"H, phase(-inf): the 1 side",
       [](TzEnvironment* env) {
         hadamard_(env, 0, nullptr, 0);
         phase(env, 0, nullptr, 0, -kInf);
       }},
  };
  const std::vector<uint32_t> whole{1, 0};
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    tz_test::Environment environment(2);
    c.prepare(environment.get());
    const std::vector<DumpEntry> before = environment.records(whole);
    errno = 0;
    EXPECT_EQ(measure_(environment.get(), 0), 0);
    EXPECT_EQ(errno, ERANGE);
    const std::vector<DumpEntry> after = environment.records(whole);
    ASSERT_EQ(after.size(), before.size());
    for (const DumpEntry& was : before) {
      bool kept = false;
      for (const DumpEntry& now : after)
        kept = kept || (now.basis_state == was.basis_state &&
                        std::bit_cast<uint64_t>(now.real) == std::bit_cast<uint64_t>(was.real) &&
                        std::bit_cast<uint64_t>(now.imag) == std::bit_cast<uint64_t>(was.imag));
      EXPECT_TRUE(kept) << "basis state " << was.basis_state;
    }
  }
}

}  // namespace
