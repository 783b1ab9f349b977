// The dense measurement as it was before collapses were kept pending: for
// every measured position a parallel sum over the whole half of the list
// whose bit is set, one draw, and a collapse pass over the whole list. Kept
// as the reference that the measurement skipping known zeros must match bit
// for bit; it groups its sum through the same sum_over_set_half.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "fenn/src/dense/amplitude_list.hpp"
#include "fenn/src/dense/dense_measurement.hpp"
#include "fenn/src/dense/gate_queue.hpp"
#include "fenn/src/math/magnitude.hpp"
#include "fenn/src/sampling/sample_outcome.hpp"

namespace dense_test {

class OneByOneMeasurement {
 public:
  OneByOneMeasurement(std::span<const fenn::Amplitude> state, unsigned qubits)
      : qubits_(qubits), list_(fenn::dense::allocate_aligned(state.size())) {
    std::copy(state.begin(), state.end(), list_.get());
  }

  std::span<const fenn::Amplitude> state() const { return {list_.get(), uint64_t{1} << qubits_}; }

  double probability_of_one(uint64_t position) const {
    const fenn::Amplitude* const list = list_.get();
    const uint64_t bit = uint64_t{1} << position;
    return fenn::dense::sum_over_set_half(qubits_, [list, bit](uint64_t begin, uint64_t end, double sum) {
      for (uint64_t j = begin; j < end; ++j) {
        const double m = fenn::magnitude(list[fenn::dense::set_half_index(j, bit)]);
        sum += m * m;
      }
      return sum;
    });
  }

  void collapse(uint64_t position, bool outcome, double scale) {
    fenn::dense::PreparedGate gate;
    gate.kind = fenn::dense::GateKind::Collapse;
    gate.layout = fenn::dense::PairLayout(qubits_, position, 0);
    gate.outcome = outcome;
    gate.r[0] = scale;
    fenn::dense::apply_gate(list_.get(), gate, fenn::dense::active_kernel_path());
  }

  // Empty when the weights cannot be sampled; nothing is collapsed then.
  std::optional<uint8_t> measure(uint64_t position) {
    const auto outcome = fenn::sample_outcome(probability_of_one(position));
    if (!outcome) return std::nullopt;
    collapse(position, outcome->bit != 0, outcome->scale);
    return outcome->bit;
  }

 private:
  unsigned qubits_;
  fenn::dense::AmplitudeList list_;
};

}  // namespace dense_test
