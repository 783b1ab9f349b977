#include "fenn/src/dense/dense_simulator.hpp"

#include <utility>

#include "fenn/src/dense/dense_dump.hpp"
#include "fenn/src/quantum_execution/pown_plugin.hpp"
#include "fenn/src/sampling/sample_outcome.hpp"

namespace fenn::dense {

static_assert(QuantumExecution<DenseSimulator>);

FennResult<DenseSimulator> DenseSimulator::create(const plim::Metrics& metrics) {
  if (metrics.qubit_simultaneous > kMaxQubits) return plim::Unexpected{FennError::TooManyQubits};
  if (!only_pown_listed(metrics.plugins)) return plim::Unexpected{FennError::UnsupportedPlugin};
  const uint64_t size = uint64_t{1} << metrics.qubit_simultaneous;
  // The pown scatter needs a destination list; nothing else does.
  const bool with_pown = !metrics.plugins.empty();
  if (!lists_fit_in_memory(with_pown ? 2 : 1, size)) return plim::Unexpected{FennError::TooManyQubits};
  AmplitudeList state = allocate_zeroed(size);
  if (!state) return plim::Unexpected{FennError::TooManyQubits};
  AmplitudeList scratch;
  if (with_pown) {
    scratch = allocate_zeroed(size);
    if (!scratch) return plim::Unexpected{FennError::TooManyQubits};
  }
  state[0] = Amplitude{1.0, 0.0};
  return DenseSimulator(metrics.qubit_simultaneous, std::move(state), std::move(scratch));
}

double DenseSimulator::probability_of_one(uint64_t position) const {
  apply_queue();
  return weight_of_one(state_.get(), static_cast<unsigned>(qubits_), position, pending_);
}

void DenseSimulator::collapse(uint64_t position, bool outcome, double scale) {
  apply_queue();
  if (pending_.full()) settle(state_.get(), static_cast<unsigned>(qubits_), pending_);
  pending_.add(position, outcome, scale);
}

FennResult<uint8_t> DenseSimulator::measure(uint64_t position) {
  const double p1 = probability_of_one(position);
  // No draw from such weights: the run ends before anything is collapsed.
  const auto outcome = sample_outcome(p1);
  if (!outcome) return plim::Unexpected{FennError::UndefinedError};
  collapse(position, outcome->bit != 0, outcome->scale);
  return outcome->bit;
}

plim::DumpData DenseSimulator::dump(Positions positions) const {
  return dump_amplitudes(state(), positions);
}

Status DenseSimulator::plugin(std::string_view /*name*/, std::string_view args, Positions targets) {
  // Code whose metrics do not name the plug-in (never the builder's) gets
  // the destination list now; if the memory is not there, the call is
  // refused before anything moves, as construction would have been.
  if (!scratch_) {
    if (lists_fit_in_memory(1, size())) scratch_ = allocate_zeroed(size());
    if (!scratch_) return plim::Unexpected{FennError::TooManyQubits};
  }
  flush();
  // Targets are positions of this register, so a pair that names a
  // position beyond it (k > n with repeated targets) always exchanges that
  // position with itself.
  return run_pown_plugin(
      args, targets, [this](uint64_t a, uint64_t b) { swap(a, b); },
      [this](const bitwise::PownCall& call) { return pown(call); });
}

}  // namespace fenn::dense
