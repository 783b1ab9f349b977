// A gate's pass on the pool cuts the list into blocks and gives each the
// pairs whose lower index lies in it: together they must visit every pair
// once, with the bits of one walk over all of them, wherever the target and
// the controls lie (below a block, above it, the target among the controls).
#include <random>

#include "fenn/src/dense/dense_kernels.hpp"
#include "fenn/src/dense/gate_queue.hpp"
#include "tests/dense/dense_fixture.hpp"

namespace dense_test {
namespace {

using fenn::dense::GateKind;
using fenn::dense::PairLayout;
using fenn::dense::PreparedGate;

TEST(DenseGatePass, BlocksOnThePoolGiveTheBitsOfOneWalk) {
  constexpr unsigned kQubits = 15;  // large enough for the pool
  constexpr uint64_t kSize = uint64_t{1} << kQubits;
  struct Case {
    uint64_t target;
    Positions controls;
  };
  const Case cases[] = {
      {0, {}}, {7, {}}, {14, {}},                // target low, in the middle, highest
      {7, {14}}, {14, {0}}, {3, {9, 12}},        // controls above and below a block
      {0, {1, 13, 14}}, {12, {2, 12}},           // many controls; the target among them
  };
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  std::vector<Amplitude> start(kSize);
  for (Amplitude& a : start) a = Amplitude{part(random), part(random)};
  for (const Case& c : cases) {
    uint64_t mask = 0;
    for (uint64_t p : c.controls) mask |= uint64_t{1} << p;
    for (GateKind kind : {GateKind::Hadamard, GateKind::PauliX, GateKind::RX, GateKind::Phase}) {
      SCOPED_TRACE(::testing::Message() << "target " << c.target << ", controls " << mask << ", kind "
                                        << static_cast<int>(kind));
      PreparedGate gate;
      gate.kind = kind;
      gate.layout = PairLayout(kQubits, c.target, mask);
      gate.r = {0.6, 0.8, 0.6};
      gate.f[0] = Amplitude{-0.0, -0.8};
      gate.f[1] = Amplitude{0.6, 0.8};
      std::vector<Amplitude> blocks = start, walk = start;
      const auto path = fenn::dense::active_kernel_path();
      fenn::dense::apply_gate(blocks.data(), gate, path);
      fenn::dense::apply_pairs(walk.data(), gate, 0, gate.layout.pairs, path);
      for (uint64_t i = 0; i < kSize; ++i) ASSERT_TRUE(same_bits(blocks[i], walk[i])) << i;
    }
  }
}

}  // namespace
}  // namespace dense_test
