// The state of one run of the engine: where each logical qubit lives, the
// positions that allocations may take, the futures and the dump slots.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "fenn/src/quantum_execution/backend.hpp"
#include "fenn/src/runtime/memory_budget.hpp"
#include "libplim/src/model.hpp"

namespace fenn {

struct RunState {
  // The bytes that a run for these metrics needs at its peak: the future
  // values and the dump slots, which become the result, beside the larger of
  // the qubit map with the two stacks' one list (8 bytes per qubit each) and
  // the held flags, released when the run ends, and `result_bytes`, what the
  // caller then makes of the result while it still holds it (its encoding;
  // nothing where the result moves into a process's cells).
  static uint64_t bytes_needed(const plim::Metrics& metrics, uint64_t result_bytes) noexcept {
    using runtime::bytes_for;
    using runtime::sum_bytes;
    const uint64_t qubits =
        bytes_for(metrics.qubit_simultaneous, 2 * sizeof(uint64_t) + sizeof(uint8_t));
    const uint64_t results = sum_bytes(bytes_for(metrics.future_count, sizeof(int64_t)),
                                       bytes_for(metrics.dump_count, sizeof(plim::DumpData)));
    return sum_bytes(results, std::max(qubits, result_bytes));
  }

  // Whether this process can get that memory; asked before anything is
  // allocated, since the counts come from the metrics alone. The engine asks
  // for the run state alone; a caller that encodes the result asks first
  // with its encoding.
  static bool fits_in_memory(const plim::Metrics& metrics, uint64_t result_bytes = 0) {
    return runtime::can_get(bytes_needed(metrics, result_bytes));
  }

  // Sized from the metrics; throws std::bad_alloc or std::length_error when
  // the sizes cannot be held.
  explicit RunState(const plim::Metrics& metrics)
      : qubit_map(metrics.qubit_simultaneous),
        futures(metrics.future_count, 0),
        dumps(metrics.dump_count, plim::DumpData{plim::Probability{}}),
        holds_position_(metrics.qubit_simultaneous, 0),
        stacks_(metrics.qubit_simultaneous),
        clean_end_(metrics.qubit_simultaneous),
        dirty_begin_(metrics.qubit_simultaneous) {
    for (uint64_t i = 0; i < qubit_map.size(); ++i) qubit_map[i] = stacks_[i] = i;
    // The clean stack's top is its last element: n-1 is handed out first.
  }

  // A clean allocation only takes a clean position; a dirty one prefers a
  // dirty position and falls back to a clean one.
  std::optional<uint64_t> take_position(bool dirty) {
    if (dirty && dirty_begin_ < stacks_.size()) return stacks_[dirty_begin_++];
    if (clean_end_ > 0) return stacks_[--clean_end_];
    return std::nullopt;
  }

  // The qubit now lives at a position just taken. A qubit that held one
  // already leaves it behind: that position is no qubit's and is never handed
  // out again in this run.
  void place(uint64_t qubit, uint64_t position) {
    qubit_map[qubit] = position;
    holds_position_[qubit] = 1;
  }

  // Pushes the qubit's position (qubit below n) onto the dirty or the clean
  // stack; false, pushing nothing, when the qubit holds none: released
  // already, or never allocated (the map's first entries name positions that
  // other qubits may hold). So a position is on the stacks at most once, and
  // together they never hold more than the n positions of their one list.
  bool release(uint64_t qubit, bool dirty) {
    if (!holds_position_[qubit]) return false;
    holds_position_[qubit] = 0;
    if (dirty) {
      stacks_[--dirty_begin_] = qubit_map[qubit];
    } else {
      stacks_[clean_end_++] = qubit_map[qubit];
    }
    return true;
  }

  std::vector<uint64_t> qubit_map;
  std::vector<int64_t> futures;
  std::vector<plim::DumpData> dumps;
  // Positions of the instruction being carried out, reused from one
  // instruction to the next.
  std::vector<uint64_t> positions;

 private:
  // Whether each logical qubit holds the position that its map entry names.
  std::vector<uint8_t> holds_position_;
  // Both stacks in one list of n: the clean stack grows up from the front,
  // [0, clean_end_) with its top last; the dirty stack grows down from the
  // back, [dirty_begin_, n) with its top first.
  std::vector<uint64_t> stacks_;
  uint64_t clean_end_;
  uint64_t dirty_begin_;
};

// Whole seconds plus the remaining nanoseconds, as the run reports its time.
inline double seconds_of(std::chrono::steady_clock::duration elapsed) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

}  // namespace fenn
