// Rotations by angles that are not finite (NaN, +inf, -inf) on every back
// end, through the engine: the rotation itself runs, and a measurement that
// meets the NaN amplitudes it leaves ends the run with UndefinedError.
//
// The simulators' factors are NaN in both parts for such angles. The dense
// simulator multiplies every index the gate reaches by them, zero amplitudes
// included, so after the rotation every outcome of every qubit weighs NaN;
// the sparse simulator and the stand-in reach only the basis states they
// store. The measured cases therefore start from states in which every basis
// state is stored, where all three hold NaN on both outcomes.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/quantum_execution/contract_fixture.hpp"
#include "tests/support/program.hpp"

namespace contract_test {
namespace {

using fenn::FennError;
using plim::Instruction;

template <class B>
class NonFiniteAngles : public ::testing::Test {};
TYPED_TEST_SUITE(NonFiniteAngles, BackEnds, BackEndNames);

Instruction rotation(int kind, double angle, uint64_t target, std::vector<uint64_t> controls) {
  plim::QuantumGate gate;
  switch (kind) {
    case 0: gate = plim::Phase{angle}; break;
    case 1: gate = plim::RX{angle}; break;
    case 2: gate = plim::RY{angle}; break;
    default: gate = plim::RZ{angle}; break;
  }
  return plim::Gate{gate, target, std::move(controls)};
}

Instruction h(uint64_t target) { return plim::Gate{plim::Hadamard{}, target, {}}; }

TYPED_TEST(NonFiniteAngles, RotationsRunAndMeasurementsOfWhatTheyReachFail) {
  const char* const kinds[] = {"Phase", "RX", "RY", "RZ"};
  const double angles[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  struct Case {
    const char* name;
    std::vector<Instruction> before;    // on two qubits in |00>
    std::vector<uint64_t> controls;     // of the rotation on qubit 0
    std::optional<uint64_t> measured;   // the qubit measured after it
  };
  const Case cases[] = {
      {"alone", {}, {}, std::nullopt},
      {"alone, under a control that holds nowhere", {}, {1}, std::nullopt},
      {"alone, on every basis state", {h(0), h(1)}, {}, std::nullopt},
      {"target in superposition, target measured", {h(0)}, {}, 0},
      {"every basis state, the other qubit measured", {h(0), h(1)}, {}, 1},
      {"every basis state, under a control, target measured", {h(0), h(1)}, {1}, 0},
      {"every basis state, under a control, control measured", {h(0), h(1)}, {1}, 1},
  };
  for (int kind = 0; kind < 4; ++kind) {
    for (double angle : angles) {
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << kinds[kind] << "(" << angle << "), " << c.name);
        support::Program program(2, 2);
        for (const Instruction& instruction : c.before) program.add(instruction);
        program.add(rotation(kind, angle, 0, c.controls));
        if (c.measured) program.add(support::measure({*c.measured}, 1));
        program.add(support::halt());
        const auto result = program.template run<TypeParam>();
        if (c.measured) {
          if (result) {
            ADD_FAILURE() << "measured " << result->future.at(1);
          } else {
            EXPECT_EQ(result.error(), FennError::UndefinedError);
          }
        } else {
          EXPECT_TRUE(result.has_value()) << "code " << static_cast<int>(result.error());
        }
      }
    }
  }
}

}  // namespace
}  // namespace contract_test
