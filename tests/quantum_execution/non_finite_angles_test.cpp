// Rotations by angles that are not finite (NaN, +inf, -inf) on every back
// end, and Unitary gates with such entries on the simulators, through the
// engine: the gate itself runs, and a measurement that meets the amplitudes
// it leaves ends the run with UndefinedError.
//
// The factors of such angles are NaN in both parts. The dense simulator
// multiplies every index the gate reaches by them, zero amplitudes included,
// so afterwards outcome 1 of every qubit weighs NaN; the sparse simulator
// and the stand-in reach only the basis states they store, and measure a
// qubit whose stored states with a 1 the gate did not reach as usual. The
// measured cases therefore store the states that the gate turns into NaN on
// the measured qubit's 1 side, where all three back ends refuse the draw.
#include <cmath>
#include <initializer_list>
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

template <class B>
class SimulatorNonFiniteEntries : public ::testing::Test {};
TYPED_TEST_SUITE(SimulatorNonFiniteEntries, Simulators, BackEndNames);

enum class Kind { Phase, RX, RY, RZ, Unitary };

// The gate of `kind` with `value` as its angle; for Unitary as both entries
// of the diagonal, which the two readings of its numbers agree on.
plim::QuantumGate gate_of(Kind kind, double value) {
  switch (kind) {
    case Kind::Phase: return plim::Phase{value};
    case Kind::RX: return plim::RX{value};
    case Kind::RY: return plim::RY{value};
    case Kind::RZ: return plim::RZ{value};
    case Kind::Unitary: break;
  }
  return plim::Unitary{{{{value, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {value, 0.0}}}};
}

const char* name_of(Kind kind) {
  static const char* const names[] = {"Phase", "RX", "RY", "RZ", "Unitary"};
  return names[static_cast<int>(kind)];
}

Instruction h(uint64_t target) { return plim::Gate{plim::Hadamard{}, target, {}}; }

// Each gate of `kinds` with NaN, +inf and -inf on qubit 0 of two: the run
// succeeds when nothing measures after it and ends with UndefinedError when
// a measurement meets what it left.
template <class B>
void expect_runs_and_failed_measurements(std::initializer_list<Kind> kinds) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  struct Case {
    const char* name;
    std::vector<Instruction> before;   // on two qubits in |00>
    std::vector<uint64_t> controls;    // of the gate on qubit 0
    std::optional<uint64_t> measured;  // the qubit measured after it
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
  for (Kind kind : kinds) {
    for (double value : values) {
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << name_of(kind) << "(" << value << "), " << c.name);
        support::Program program(2, 2);
        for (const Instruction& instruction : c.before) program.add(instruction);
        program.add(plim::Gate{gate_of(kind, value), 0, c.controls});
        if (c.measured) program.add(support::measure({*c.measured}, 1));
        program.add(support::halt());
        const auto result = program.template run<B>();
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

TYPED_TEST(NonFiniteAngles, RotationsRunAndMeasurementsOfWhatTheyReachFail) {
  expect_runs_and_failed_measurements<TypeParam>({Kind::Phase, Kind::RX, Kind::RY, Kind::RZ});
}

// The external back end refuses every Unitary. An infinite entry gives parts
// (inf, NaN), whose magnitude is infinite: the weight is +inf, not a NaN.
TYPED_TEST(SimulatorNonFiniteEntries, UnitaryEntriesRunAndMeasurementsOfWhatTheyReachFail) {
  expect_runs_and_failed_measurements<TypeParam>({Kind::Unitary});
}

}  // namespace
}  // namespace contract_test
