// A sequence of builder calls decoded from the fuzzer's bytes: every plim_*
// function, with arbitrary numbers and flags and with handles chosen among
// the live handles of up to two processes whose pids may be equal. Each call
// must answer one of its own codes, write its out-parameter only on success,
// and leave the process as it was when it refuses, except for the effects
// that come before a refused append. Now and then a process runs on a back
// end, within the bounds of run_bounds.hpp.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "fenn.h"
#include "fuzz/check.hpp"
#include "fuzz/handle_snapshot.hpp"
#include "fuzz/run_bounds.hpp"
#include "libplim/src/encoding/serialize.hpp"
#include "libplim/src/process.hpp"
#include "plim.h"
#include "tessor_nivra.h"

namespace {

using plim::PlimError;

// Turns a library error into the int the C functions answer, so it can be compared with their
// results and put into the lists of allowed codes.
constexpr int code(PlimError error) { return static_cast<int>(error); }
// The two refusals that come after an append: the effects the call had before the append stay, so
// the process is compared with expected_after_append instead of with the state before the call.
constexpr int kTerminated = code(PlimError::TerminatedBlock);
constexpr int kNonGate = code(PlimError::NonGateInstruction);

// Every part of a process that a building operation may change.
struct State {
  // Compared as a whole, so any change a refused call leaves in the metrics, such as one more
  // qubit or future, shows up.
  plim::Metrics metrics;
  // The quantum code as BIN bytes, so two states compare by content and not by object identity.
  std::vector<uint8_t> code;
  uint64_t allocated_qubits = 0;
  uint64_t current_block = 0;
  std::vector<std::vector<uint64_t>> ctrl_stack;
  // Kept sorted so that gate_answer can use binary_search; measure sorts and removes duplicates
  // after adding to it.
  std::vector<uint64_t> deallocated;  // sorted
  std::vector<std::size_t> open_scopes;
  // One entry per future cell of the process, holding the cell's value; nullopt until a result
  // fills it.
  std::vector<std::optional<int64_t>> futures;
  // Records only whether each dump holds data, not the data itself.
  std::vector<bool> dumps;
  std::optional<double> exec_time;
  std::optional<std::vector<uint8_t>> serialized_metrics;
  std::optional<std::vector<uint8_t>> serialized_code;

  // The exec times must be both present or both absent; when present they are compared with
  // fuzz::same and not with ==.
  bool operator==(const State& other) const {
    const bool same_time = exec_time.has_value() == other.exec_time.has_value() &&
                           (!exec_time || fuzz::same(*exec_time, *other.exec_time));
    return metrics == other.metrics && code == other.code &&
           allocated_qubits == other.allocated_qubits && current_block == other.current_block &&
           ctrl_stack == other.ctrl_stack && deallocated == other.deallocated &&
           open_scopes == other.open_scopes &&
           futures == other.futures && dumps == other.dumps && same_time &&
           serialized_metrics == other.serialized_metrics &&
           serialized_code == other.serialized_code;
  }
};

// Copies the serialized bytes into a vector the State owns, so the snapshot does not depend on the
// process's buffer; absent data stays nullopt.
std::optional<std::vector<uint8_t>> kept(const std::optional<plim::SerializedData>& data) {
  if (!data) return std::nullopt;
  const auto bytes = data->bytes.bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads every field of the process that a building call may change. Qubit indices are visited in
// ascending order, so deallocated comes out sorted. open_scopes holds the size of each open
// adjoint scope across all blocks.
State state_of(const ::Process& p) {
  State s;
  s.metrics = p.metrics;
  const plim::ByteBuffer code =
      plim::encoding::encode_quantum_code(p.get_quantum_code(), plim::DataType::BIN);
  s.code.assign(code.bytes().begin(), code.bytes().end());
  s.allocated_qubits = p.allocated_qubits;
  s.current_block = p.current_block;
  s.ctrl_stack = p.ctrl_stack;
  for (uint64_t q = 0; q < p.deallocated_qubits.size(); ++q)
    if (p.deallocated_qubits[q]) s.deallocated.push_back(q);
  for (const auto& block : p.blocks)
    for (const auto& scope : block.adj_instructions()) s.open_scopes.push_back(scope.size());
  // Each cell is dereferenced to get its value; dumps keep only whether their cell has a value.
  for (const auto& cell : p.futures) s.futures.push_back(*cell);
  for (const auto& cell : p.dumps) s.dumps.push_back(cell->has_value());
  s.exec_time = p.exec_time;
  s.serialized_metrics = kept(p.serialized_metrics);
  s.serialized_code = kept(p.serialized_quantum_code);
  return s;
}

// The model's view of one qubit handle; check_qubit_flags compares both flags with the library
// after every building call.
struct QubitEntry {
  ::Qubit* handle;
  bool allocated;
  bool measured;
};

// owner lets check_filled select the handles of one process, and lets op 37 find futures whose
// process has been deleted.
template <class T>
struct Owned {
  T* handle;
  ::Process* owner;  // null once the process is deleted
};

// Index 0 is the registered-plugin case; the other names differ in case, are empty, or are
// unrelated, and reach both register_plugin and apply_plugin.
const char* const kPluginNames[] = {"pown", "Pown", "", "other"};

// Owns every handle it receives and erases a handle from its pool when it deletes it, so the
// destructor deletes each remaining handle exactly once.
class Sequence {
 public:
  explicit Sequence(FuzzedDataProvider& in) : in_(in) {}

  // Empty process slots are null and are skipped; the other pools hold only handles that have not
  // been deleted.
  ~Sequence() {
    for (::Process* p : processes_)
      if (p) plim_process_delete(p);
    for (::Features* f : features_) plim_features_delete(f);
    for (auto& q : qubits_) plim_qubit_delete(q.handle);
    for (auto& f : futures_) plim_future_delete(f.handle);
    for (::Label* l : labels_) plim_label_delete(l);
    for (auto& d : dumps_) plim_dump_delete(d.handle);
  }

  // op 0 makes a process, op 1 deletes one, ops 2 to 5 work on features, ops 31 to 37 on handles.
  // Ops 6 to 30 and 38 build on one of the two slots, and an empty slot gets a new process
  // instead. For example, op 38 on a filled slot reaches building's default case and runs the
  // process.
  void step() {
    const int op = in_.ConsumeIntegralInRange(0, 38);
    if (op == 0) return make_process();
    if (op == 1) return delete_process();
    if (op <= 5) return features(op);
    if (op >= 31 && op <= 37) return handles(op);
    const std::size_t slot = in_.ConsumeIntegralInRange<std::size_t>(0, 1);
    ::Process* p = processes_[slot];
    if (!p) return make_process();
    building(op, p);
  }

 private:
  // ------------------------------------------------------------ choosing
  template <class T>
  std::optional<std::size_t> pick(const std::vector<T>& pool) {
    // Consumes no byte on an empty pool, which changes how the rest of the input is read.
    if (pool.empty()) return std::nullopt;
    return in_.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1);
  }

  std::vector<std::size_t> pick_qubits() {
    // Up to four indices, which may repeat. The count byte is consumed even when there are no
    // qubits, and the list then stays empty.
    std::vector<std::size_t> chosen;
    const std::size_t count = in_.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < count && !qubits_.empty(); ++i) chosen.push_back(*pick(qubits_));
    return chosen;
  }

  std::vector<::Qubit*> handles_of(const std::vector<std::size_t>& chosen) {
    std::vector<::Qubit*> list;
    for (std::size_t i : chosen) list.push_back(qubits_[i].handle);
    return list;
  }

  // A flag byte: clear or set as ConsumeBool would have it, and when set any
  // byte but 0, so that bytes other than 1 reach the library too.
  unsigned char flag_byte() {
    // Odd bytes count as set. 1 gives 1, 3 gives 2, 255 gives 254 (always even and nonzero). Even
    // bytes, such as 2, give 0.
    const uint8_t b = in_.ConsumeIntegral<uint8_t>();
    if ((b & 1) == 0) return 0;
    return b == 1 ? 1 : static_cast<unsigned char>(b & 0xFE);
  }

  std::string text() {
    // sizeof includes the terminating NUL, so the largest index is sizeof minus 2, which is the
    // last visible character.
    static const char alphabet[] = "0123456789 ,-x";
    std::string s;
    const std::size_t length = in_.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < length; ++i)
      s.push_back(alphabet[in_.ConsumeIntegralInRange<std::size_t>(0, sizeof alphabet - 2)]);
    return s;
  }

  // ------------------------------------------------------- the qubit model
  void check_qubit_flags() {
    for (const QubitEntry& q : qubits_) {
      // Each flag starts at the opposite of the expected value, so a reader that answers 0 without
      // writing fails the comparison.
      bool allocated = !q.allocated;
      bool measured = !q.measured;
      FUZZ_CHECK(plim_qubit_allocated(q.handle, &allocated) == 0);
      FUZZ_CHECK(plim_qubit_measured(q.handle, &measured) == 0);
      FUZZ_CHECK(allocated == q.allocated && measured == q.measured);
    }
  }

  // ------------------------------------------------------------ processes
  void make_process() {
    // Fills the first empty slot and does nothing when both slots are filled.
    const std::size_t slot = processes_[0] ? 1 : 0;
    if (processes_[slot]) return;
    // The bool is always consumed. When it is set and the other slot is filled, the pid is copied
    // from that process, so two processes can share a pid; otherwise the pid is taken from 0 to 3,
    // which also allows equal pids.
    const uint64_t pid = in_.ConsumeBool() && processes_[1 - slot]
                             ? processes_[1 - slot]->pid
                             : in_.ConsumeIntegralInRange<uint64_t>(0, 3);
    ::Process* p = reinterpret_cast<::Process*>(uintptr_t{0x5e17});
    FUZZ_CHECK(plim_process_new(pid, &p) == 0);
    processes_[slot] = p;
  }

  // Handles made by the deleted process stay in the pools. Futures and dumps have their owner
  // cleared; qubits and labels have no owner to clear.
  void delete_process() {
    const std::size_t slot = in_.ConsumeIntegralInRange<std::size_t>(0, 1);
    ::Process* p = processes_[slot];
    if (!p) return;
    FUZZ_CHECK(plim_process_delete(p) == 0);
    processes_[slot] = nullptr;
    for (auto& f : futures_)
      if (f.owner == p) f.owner = nullptr;
    for (auto& d : dumps_)
      if (d.owner == p) d.owner = nullptr;
  }

  void features(int op) {
    if (op == 2) {
      // At most three feature sets are alive at once.
      if (features_.size() >= 3) return;
      ::Features* f = nullptr;
      switch (in_.ConsumeIntegralInRange(0, 2)) {
        case 0: {
          unsigned char flags[7];
          for (unsigned char& flag : flags) flag = flag_byte();
          FUZZ_CHECK(plim_features_new(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5],
                                       flags[6], &f) == 0);
          break;
        }
        case 1: FUZZ_CHECK(plim_features_all(&f) == 0); break;
        default: FUZZ_CHECK(plim_features_none(&f) == 0); break;
      }
      features_.push_back(f);
      return;
    }
    // Picked before the op is dispatched, so all of ops 3 to 5 need at least one feature set.
    const auto i = pick(features_);
    if (!i) return;
    if (op == 3) {
      FUZZ_CHECK(plim_features_register_plugin(features_[*i], kPluginNames[in_.ConsumeIntegralInRange(0, 3)]) == 0);
    } else if (op == 4) {
      FUZZ_CHECK(plim_features_delete(features_[*i]) == 0);
      features_.erase(features_.begin() + static_cast<std::ptrdiff_t>(*i));
    } else {
      ::Process* p = processes_[in_.ConsumeIntegralInRange<std::size_t>(0, 1)];
      if (p) FUZZ_CHECK(plim_process_set_features(p, features_[*i]) == 0);
    }
  }

  // ----------------------------------------------------- building operations
  // A new handle carries the next number of its kind and the process's pid.
  // The readers are called directly, never through a pointer: the future
  // readers are the qubit readers under a second name, and a call through a
  // pointer of the future type would not match the definition's own type.
  template <class T>
  static void check_numbered(T* handle, uint64_t expected, const ::Process* p) {
    // index and pid start as the complements of the expected values, so an out-parameter the
    // reader does not write fails the check. ORing the answers gives zero only if both readers
    // answered 0.
    uint64_t index = ~expected;
    uint64_t pid = ~p->pid;
    int answers = 0;
    if constexpr (std::is_same_v<T, ::Qubit>)
      answers = plim_qubit_index(handle, &index) | plim_qubit_pid(handle, &pid);
    else if constexpr (std::is_same_v<T, ::Future>)
      answers = plim_future_index(handle, &index) | plim_future_pid(handle, &pid);
    else
      answers = plim_label_index(handle, &index) | plim_label_pid(handle, &pid);
    FUZZ_CHECK(answers == 0 && index == expected && pid == p->pid);
  }

  template <class T>
  void deliver(int answer, T* out, T* sentinel, std::vector<T*>& pool) {
    if (answer != 0) {
      FUZZ_CHECK(out == sentinel);
      return;
    }
    FUZZ_CHECK(out != sentinel);
    pool.push_back(out);
  }

  template <class T>
  void deliver(int answer, T* out, T* sentinel, std::vector<Owned<T>>& pool, ::Process* owner) {
    if (answer != 0) {
      FUZZ_CHECK(out == sentinel);
      return;
    }
    FUZZ_CHECK(out != sentinel);
    pool.push_back({out, owner});
  }

  void building(int op, ::Process* p) {
    // before is compared with the state after any refusal other than an append refusal.
    // expected_after_append starts from before, and each case adds the effects the call has ahead
    // of its append.
    const State before = state_of(*p);
    State expected_after_append = before;  // for refusals of the append
    // The answers the case allows; the final one_of check tests against this list.
    std::vector<int> codes = {0};
    int answer = 0;
    // The process's features as they are before the call, used by the plugin case.
    const Features& features = p->features;

    switch (op) {
      case 6: {
        codes = {0, 19, 7, 13};
        ::Qubit* const sentinel = reinterpret_cast<::Qubit*>(uintptr_t{0x5e17});
        ::Qubit* q = sentinel;
        answer = plim_process_allocate_qubit(p, flag_byte(), &q);
        // On success and on an append refusal the allocation has already happened: qubit_count and
        // allocated_qubits grow, and qubit_simultaneous becomes their peak. For example, allocated
        // 2 and simultaneous 2 become 3 and 3, while simultaneous 5 stays 5.
        if (answer == 0 || answer == kNonGate || answer == kTerminated) {
          auto& m = expected_after_append.metrics;
          ++m.qubit_count;
          ++expected_after_append.allocated_qubits;
          m.qubit_simultaneous = std::max(m.qubit_simultaneous, expected_after_append.allocated_qubits);
        }
        FUZZ_CHECK((answer == 0) == (q != sentinel));
        if (answer == 0) {
          // The new qubit's index is the qubit count before the call; the fourth allocation of a
          // process gets index 3.
          check_numbered(q, before.metrics.qubit_count, p);
          qubits_.push_back({q, true, false});
        }
        break;
      }
      case 7: {
        codes = {0, 19, 22, 18, 3, 7, 13};
        const auto i = pick(qubits_);
        if (!i) return;
        // Adds nothing to expected_after_append, so any refusal must leave the process as it was.
        answer = plim_process_free_qubit(p, qubits_[*i].handle, flag_byte());
        if (answer == 0) qubits_[*i].allocated = false;
        break;
      }
      case 8: {
        codes = {0, 16, 3, 18, 12, 13};
        const auto i = pick(qubits_);
        if (!i) return;
        // The range goes beyond 0 to 7 on both sides, so gate_answer's first check is reached in
        // both directions.
        const int gate = in_.ConsumeIntegralInRange(-2, 9);
        const int predicted = gate_answer(p, gate, qubits_[*i], before);
        // The angle comes from the fuzzer's bytes and may be non-finite; this is why read_back
        // leaves JSON out.
        answer = plim_process_apply_gate(p, gate, in_.ConsumeFloatingPoint<double>(), qubits_[*i].handle);
        FUZZ_CHECK(answer == predicted);
        break;
      }
      case 9: {
        codes = {0, 3, 18, 1};
        auto list = handles_of(pick_qubits());
        answer = plim_process_ctrl_push(p, list.data(), list.size());
        break;
      }
      case 10:
        codes = {0, 6};
        answer = plim_process_ctrl_pop(p);
        // The pop's failure code must come exactly when the control stack was empty before the
        // call.
        FUZZ_CHECK((answer == 6) == before.ctrl_stack.empty());
        break;
      case 11: codes = {0, 13}; answer = plim_process_adj_begin(p); break;
      case 12: codes = {0, 5}; answer = plim_process_adj_end(p); break;
      case 13: {
        codes = {0, 23, 11, 18, 7, 13};
        const char* name = kPluginNames[in_.ConsumeIntegralInRange(0, 3)];
        const std::string args = text();
        auto list = handles_of(pick_qubits());
        answer = plim_process_apply_plugin(p, name, args.c_str(), list.data(), list.size());
        // The name is recorded in the plugin metrics ahead of the append, so it counts even on an
        // append refusal.
        expected_after_append.metrics.plugins.insert(name);
        // Only the unregistered case is predicted; a registered name is checked only against the
        // allowed codes.
        if (!features.registered_plugins.contains(name))
          FUZZ_CHECK(answer == code(PlimError::PluginNotRegistered));
        break;
      }
      case 14: answer = measure(p, before, expected_after_append); codes = {0, 21, 18, 3, 7, 13}; break;
      case 15: {
        codes = {0, 20, 18, 3, 7, 13};
        auto list = handles_of(pick_qubits());
        ::Dump* const sentinel = reinterpret_cast<::Dump*>(uintptr_t{0x5e17});
        ::Dump* d = sentinel;
        answer = plim_process_dump(p, list.data(), list.size(), &d);
        // The dump's count and its still-empty cell exist ahead of the append.
        ++expected_after_append.metrics.dump_count;
        expected_after_append.dumps.push_back(false);
        deliver(answer, d, sentinel, dumps_, p);
        break;
      }
      case 16: {
        codes = {0, 14, 24, 18, 7, 13};
        const auto l = pick(futures_);
        const auto r = pick(futures_);
        // r is picked from the same pool as l, so it is present whenever l is.
        if (!l) return;
        const int operation = in_.ConsumeIntegralInRange(-1, 17);
        ::Future* const sentinel = reinterpret_cast<::Future*>(uintptr_t{0x5e17});
        ::Future* f = sentinel;
        answer = plim_process_add_int_op(p, operation, futures_[*l].handle, futures_[*r].handle, &f);
        // Operations run from -1 to 17, and anything outside 0 to 15 must get this code, whatever
        // the operands are.
        if (operation < 0 || operation > 15) FUZZ_CHECK(answer == code(PlimError::UndefinedClassicalOp));
        // As with dumps, the new future cell and its count exist ahead of the append.
        ++expected_after_append.metrics.future_count;
        expected_after_append.futures.push_back(std::nullopt);
        if (answer == 0)
          check_numbered(f, before.metrics.future_count, p);
        deliver(answer, f, sentinel, futures_, p);
        break;
      }
      case 17: {
        codes = {0, 24, 7, 13};
        ::Future* const sentinel = reinterpret_cast<::Future*>(uintptr_t{0x5e17});
        ::Future* f = sentinel;
        answer = plim_process_int_new(p, in_.ConsumeIntegral<int64_t>(), &f);
        ++expected_after_append.metrics.future_count;
        expected_after_append.futures.push_back(std::nullopt);
        if (answer == 0)
          check_numbered(f, before.metrics.future_count, p);
        deliver(answer, f, sentinel, futures_, p);
        break;
      }
      case 18: {
        codes = {0, 24, 18, 7, 13};
        const auto d = pick(futures_);
        const auto s = pick(futures_);
        if (!d) return;
        answer = plim_process_int_set(p, futures_[*d].handle, futures_[*s].handle);
        break;
      }
      case 19: {
        codes = {0, 24};
        ::Label* const sentinel = reinterpret_cast<::Label*>(uintptr_t{0x5e17});
        ::Label* l = sentinel;
        answer = plim_process_get_label(p, &l);
        // A label's index is the block count before the call; case 33 checks that an index is at
        // least 1.
        if (answer == 0)
          check_numbered(l, before.metrics.block_count, p);
        deliver(answer, l, sentinel, labels_);
        break;
      }
      case 20: {
        codes = {0, 18};
        const auto l = pick(labels_);
        if (!l) return;
        answer = plim_process_open_block(p, labels_[*l]);
        break;
      }
      case 21: {
        codes = {0, 18, 7, 13};
        const auto l = pick(labels_);
        if (!l) return;
        answer = plim_process_jump(p, labels_[*l]);
        break;
      }
      case 22: {
        codes = {0, 18, 7, 13};
        const auto t = pick(futures_);
        const auto a = pick(labels_);
        const auto b = pick(labels_);
        // Like r in case 16, b comes from the same pool as a, so it is present whenever a is.
        if (!t || !a) return;
        answer = plim_process_branch(p, futures_[*t].handle, labels_[*a], labels_[*b]);
        break;
      }
      case 23: {
        codes = {0, 7, 13};
        const auto& block = p->blocks[p->current_block];
        // Computed before the call: Halt is appended only when the current block has not ended and
        // has no open adjoint scope.
        const bool takes_halt = !block.terminated() && block.open_scopes() == 0;
        answer = plim_process_prepare_for_execution(p);
        // A ready process answers 0, and its block changes only by taking the Halt.
        if (before.metrics.ready) FUZZ_CHECK(answer == 0 && (state_of(*p) == before) != takes_halt);
        break;
      }
      case 24:
      case 25: {
        codes = {0, 15};
        const int data_type = in_.ConsumeIntegralInRange(-1, 2);
        answer = op == 24 ? plim_process_serialize_metrics(p, data_type)
                          : plim_process_serialize_quantum_code(p, data_type);
        // data_type runs from -1 to 2, so both -1 and 2 must get this refusal, and 0 and 1 must
        // not.
        FUZZ_CHECK((answer == 15) == (data_type != 0 && data_type != 1));
        if (answer == 0) read_back(p, op == 24);
        break;
      }
      case 26:
      case 27: {
        codes = {0, 2};
        // All three out-parameters start at marker values, so a refused call that writes any of
        // them is caught.
        const uint8_t* data = reinterpret_cast<const uint8_t*>(uintptr_t{0x5e17});
        std::size_t size = 77;
        int data_type = 77;
        answer = op == 26 ? plim_process_get_serialized_metrics(p, &data, &size, &data_type)
                          : plim_process_get_serialized_quantum_code(p, &data, &size, &data_type);
        // The serialized data held before the call; a get must find it and return the same bytes.
        const auto& held = op == 26 ? before.serialized_metrics : before.serialized_code;
        FUZZ_CHECK((answer == 0) == held.has_value());
        if (answer == 0)
          FUZZ_CHECK(std::vector<uint8_t>(data, data + size) == *held &&
                     (data_type == 0 || data_type == 1));
        else
          FUZZ_CHECK(size == 77 && data_type == 77 &&
                     data == reinterpret_cast<const uint8_t*>(uintptr_t{0x5e17}));
        break;
      }
      case 28: answer = take_result(p, before); codes = {0, 15, 4, 17}; break;
      case 29: {
        codes = {0, 2};
        // answer stays 0, so the answer check passes and the state comparison is skipped.
        fuzz::read_exec_time(p);
        break;
      }
      case 30:
        FUZZ_CHECK(plim_process_set_timeout(p, in_.ConsumeIntegral<uint64_t>()) == 0);
        // Returns before the common checks, because the timeout is not part of State.
        return check_qubit_flags();
      default:
        // Only op 38 reaches this, since ops 31 to 37 go to handles.
        return run(p);
    }
    // On success nothing more is compared. An append refusal must match the append model, and any
    // other refusal must leave before untouched.
    FUZZ_CHECK(fuzz::one_of(answer, codes));
    check_qubit_flags();
    if (answer == 0) return;
    const State after = state_of(*p);
    const bool append_refused = answer == kNonGate || answer == kTerminated;
    FUZZ_CHECK(after == (append_refused ? expected_after_append : before));
  }

  // The gate's checks in their order: the number, the target's flag and pid,
  // the target among the controls, the ended block, then a control whose
  // qubit the process released or measured away.
  int gate_answer(const ::Process* p, int gate, const QubitEntry& target, const State& before) {
    // Each check returns the first refusal, in the library's order. The pid is read from the
    // handle itself, so a qubit of another process with the same pid passes.
    if (gate < 0 || gate > 7) return code(PlimError::UndefinedGate);
    if (!target.allocated) return code(PlimError::DeallocatedQubit);
    if (target.handle->pid != p->pid) return code(PlimError::UnmatchedPid);
    // A target whose index is in any control list on the stack is refused.
    for (const auto& list : before.ctrl_stack)
      if (std::find(list.begin(), list.end(), target.handle->index) != list.end())
        return code(PlimError::TargetOnControl);
    if (p->blocks[p->current_block].terminated()) return kTerminated;
    // binary_search relies on deallocated being sorted.
    for (const auto& list : before.ctrl_stack)
      for (uint64_t control : list)
        if (std::binary_search(before.deallocated.begin(), before.deallocated.end(), control))
          return code(PlimError::DeallocatedQubit);
    return 0;
  }

  // What the process encodes as BIN, the library's own readers take back.
  // (A non-finite angle is written to JSON as null, which the JSON reader
  // does not take, so JSON is left out.)
  static void read_back(const ::Process* p, bool metrics) {
    // Checked only after a successful serialize, so the data must exist.
    const auto& held = metrics ? p->serialized_metrics : p->serialized_quantum_code;
    FUZZ_CHECK(held.has_value());
    if (held->type != plim::DataType::BIN) return;
    const auto bytes = held->bytes.bytes();
    const bool read = metrics ? plim::encoding::decode_metrics(bytes, held->type).has_value()
                              : plim::encoding::decode_quantum_code(bytes, held->type).has_value();
    FUZZ_CHECK(read);
  }

  // Measurement marks each accepted qubit before it checks the next one, so
  // the model follows the same steps and predicts the refusal.
  int measure(::Process* p, const State& before, State& expected_after_append) {
    const auto chosen = pick_qubits();
    auto list = handles_of(chosen);
    ::Future* const sentinel = reinterpret_cast<::Future*>(uintptr_t{0x5e17});
    ::Future* f = sentinel;
    // Read before the call, since the model predicts from the features as they were.
    const bool allowed = p->features.allow_measure;
    const bool keep_allocated = p->features.valid_after_measure;
    const uint64_t pid = p->pid;
    const int answer = plim_process_measure(p, list.data(), list.size(), &f);
    int predicted = 0;
    if (!allowed) {
      predicted = code(PlimError::MeasureNotAllowed);
    } else {
      // Stops at the first bad qubit, and the qubits before it stay marked as measured, just as in
      // the library. For example, with chosen [a, b] and b freed, a is marked and the answer is
      // DeallocatedQubit.
      for (std::size_t i : chosen) {
        if (qubits_[i].handle->pid != pid) { predicted = code(PlimError::UnmatchedPid); break; }
        if (!qubits_[i].allocated) { predicted = code(PlimError::DeallocatedQubit); break; }
        qubits_[i].measured = true;
      }
      if (predicted == 0) {
        // Without valid_after_measure every chosen qubit is released, in the model and in the
        // expected deallocated list.
        if (!keep_allocated) {
          auto& deallocated = expected_after_append.deallocated;
          for (std::size_t i : chosen) {
            qubits_[i].allocated = false;
            // A number this process never made (a handle of another process
            // with the same pid) has nothing to record.
            const uint64_t index = qubits_[i].handle->index;
            if (index < before.metrics.qubit_count) deallocated.push_back(index);
          }
          // Keeps deallocated sorted and free of duplicates, as state_of builds it; the same qubit
          // may be chosen twice.
          std::sort(deallocated.begin(), deallocated.end());
          deallocated.erase(std::unique(deallocated.begin(), deallocated.end()), deallocated.end());
        }
        // The result future exists ahead of the append.
        ++expected_after_append.metrics.future_count;
        expected_after_append.futures.push_back(std::nullopt);
      }
    }
    if (predicted != 0) FUZZ_CHECK(answer == predicted);
    else FUZZ_CHECK(answer == 0 || answer == kNonGate || answer == kTerminated);
    if (answer == 0)
      check_numbered(f, before.metrics.future_count, p);
    deliver(answer, f, sentinel, futures_, p);
    return answer;
  }

  // A result made to fit the process's counts, or off by one, or the fuzzer's
  // own bytes.
  int take_result(::Process* p, const State& before) {
    const plim::DataType type = in_.ConsumeBool() ? plim::DataType::BIN : plim::DataType::JSON;
    std::vector<uint8_t> bytes;
    // kind 0 fits the counts exactly, kind 1 has one future too many, kind 2 has one dump too
    // many, and kind 3 is raw fuzzer bytes, whose answer is checked only against the allowed
    // codes.
    const int kind = in_.ConsumeIntegralInRange(0, 3);
    if (kind < 3) {
      plim::ResultData result;
      result.future.assign(before.metrics.future_count + (kind == 1 ? 1 : 0), 0);
      for (int64_t& value : result.future) value = in_.ConsumeIntegral<int64_t>();
      result.dump.assign(before.metrics.dump_count + (kind == 2 ? 1 : 0), plim::Probability{});
      result.exec_time = 0.25;
      const plim::ByteBuffer encoded = plim::encoding::encode_result(result, type);
      bytes.assign(encoded.bytes().begin(), encoded.bytes().end());
    } else {
      bytes = in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<std::size_t>(0, 64));
    }
    // About one call in ten passes data type 2, which must be refused whatever the bytes are.
    const int data_type = in_.ConsumeIntegralInRange(0, 9) == 0 ? 2 : static_cast<int>(type);
    const int answer = plim_process_set_serialized_result(p, bytes.data(), bytes.size(), data_type);
    if (data_type == 2) FUZZ_CHECK(answer == code(PlimError::UndefinedDataType));
    else if (kind == 0) FUZZ_CHECK(answer == 0);
    else if (kind < 3) FUZZ_CHECK(answer == code(PlimError::UnexpectedResultData));
    if (answer == 0) check_filled(p);
    return answer;
  }

  // After a stored result every future and dump handle of the process reads.
  void check_filled(::Process* p) {
    for (const auto& f : futures_)
      if (f.owner == p) FUZZ_CHECK(fuzz::read_future(f.handle).has_value());
    for (const auto& d : dumps_)
      if (d.owner == p) FUZZ_CHECK(fuzz::read_dump(d.handle).has_value());
    FUZZ_CHECK(fuzz::read_exec_time(p).has_value());
  }

  void run(::Process* p) {
    // Back ends 0 to 2 run fenn in modes 0, 1 and 5; back end 3 runs tessor_nivra. The qubit limit
    // per back end is 16, 64 and 20, so tessor_nivra shares mode 5's limit of 20.
    const int back_end = in_.ConsumeIntegralInRange(0, 3);
    const uint64_t max_qubits = back_end == 0 ? 16 : back_end == 1 ? 64 : 20;
    // A timeout of 0 is set before the run, replacing any timeout an earlier op 30 set.
    FUZZ_CHECK(plim_process_set_timeout(p, 0) == 0);
    // Processes beyond run_bounds are not run, and no byte after this is consumed for them.
    if (!fuzz::small_enough(p->get_metrics(), p->get_quantum_code(), max_qubits, back_end == 0))
      return;
    const State before = state_of(*p);
    int answer = 0;
    if (back_end == 3) {
      answer = tessor_nivra_run_and_set_result(p);
    } else {
      const int mode = back_end == 2 ? 5 : back_end;
      answer = fenn_run_and_set_result(p, mode);
      // Mode 5 must always be refused.
      if (mode == 5) FUZZ_CHECK(answer == FENN_UNDEFINED_SIM_MODE);
    }
    FUZZ_CHECK(fuzz::one_of(answer, {0, 1, 2, 3, 4, 5, 7, 8}));
    // A successful run fills every future and dump of the process; a failed run must change
    // nothing.
    if (answer == 0) check_filled(p);
    else FUZZ_CHECK(state_of(*p) == before);
  }

  // ------------------------------------------------------ handle functions
  void handles(int op) {
    switch (op) {
      case 31: {
        const auto i = pick(qubits_);
        if (!i) return;
        uint64_t index = 0, pid = 0;
        FUZZ_CHECK(plim_qubit_index(qubits_[*i].handle, &index) == 0);
        FUZZ_CHECK(plim_qubit_pid(qubits_[*i].handle, &pid) == 0);
        FUZZ_CHECK(index == qubits_[*i].handle->index && pid == qubits_[*i].handle->pid);
        return check_qubit_flags();
      }
      case 32: {
        const auto i = pick(futures_);
        if (!i) return;
        uint64_t index = 0, pid = 0;
        FUZZ_CHECK(plim_future_index(futures_[*i].handle, &index) == 0);
        FUZZ_CHECK(plim_future_pid(futures_[*i].handle, &pid) == 0);
        // The future's value, if there is one, is read but not compared, since the model holds no
        // expected value for it.
        fuzz::read_future(futures_[*i].handle);
        return;
      }
      case 33: {
        const auto i = pick(labels_);
        if (!i) return;
        uint64_t index = 0, pid = 0;
        // Label indices are never 0.
        FUZZ_CHECK(plim_label_index(labels_[*i], &index) == 0 && index >= 1);
        FUZZ_CHECK(plim_label_pid(labels_[*i], &pid) == 0);
        return;
      }
      case 34: {
        const auto i = pick(dumps_);
        if (i) fuzz::read_dump(dumps_[*i].handle);
        return;
      }
      case 35:
        return delete_handle();
      case 36: {
        std::size_t size = 0;
        // Any int, known code or not, must give a message that is not empty.
        const int error = in_.ConsumeIntegral<int>();
        const char* message = plim_error_message(error, &size);
        FUZZ_CHECK(message != nullptr && size > 0);
        return;
      }
      default: {
        const auto i = pick(futures_);
        // Reads a future whose process was deleted; futures that still have an owner are left to
        // op 32.
        if (i && futures_[*i].owner == nullptr) fuzz::read_future(futures_[*i].handle);
        return;
      }
    }
  }

  void delete_handle() {
    // Each deletion also erases the handle from its pool, so the destructor never deletes it
    // again.
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        if (const auto i = pick(qubits_)) {
          FUZZ_CHECK(plim_qubit_delete(qubits_[*i].handle) == 0);
          qubits_.erase(qubits_.begin() + static_cast<std::ptrdiff_t>(*i));
        }
        return;
      case 1:
        if (const auto i = pick(futures_)) {
          FUZZ_CHECK(plim_future_delete(futures_[*i].handle) == 0);
          futures_.erase(futures_.begin() + static_cast<std::ptrdiff_t>(*i));
        }
        return;
      case 2:
        if (const auto i = pick(labels_)) {
          FUZZ_CHECK(plim_label_delete(labels_[*i]) == 0);
          labels_.erase(labels_.begin() + static_cast<std::ptrdiff_t>(*i));
        }
        return;
      default:
        if (const auto i = pick(dumps_)) {
          FUZZ_CHECK(plim_dump_delete(dumps_[*i].handle) == 0);
          dumps_.erase(dumps_.begin() + static_cast<std::ptrdiff_t>(*i));
        }
        return;
    }
  }

  FuzzedDataProvider& in_;
  // Null marks an empty slot; step and make_process fill the slots.
  std::array<::Process*, 2> processes_{};
  std::vector<::Features*> features_;
  std::vector<QubitEntry> qubits_;
  std::vector<Owned<::Future>> futures_;
  std::vector<::Label*> labels_;
  std::vector<Owned<::Dump>> dumps_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Sequence sequence(in);
  // At most 256 steps, and fewer when the fuzzer's bytes run out first.
  for (int steps = 0; steps < 256 && in.remaining_bytes() > 0; ++steps) sequence.step();
  return 0;
}
