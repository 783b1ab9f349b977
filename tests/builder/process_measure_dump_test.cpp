/*
 * Tests measure and dump on the builder Process. Each call appends one instruction naming its
 * qubits in the given order, and returns a handle that shares its cell with the entry kept in the
 * process's futures or dumps list. Checks run feature first, then each qubit in list order with
 * pid before the allocated flag, then the append. Qubits already passed keep their measured mark
 * when a later one is refused, and a refused append still uses up its number. With
 * valid_after_measure off, measured qubits are released; with continue_after_dump off, the first
 * dump ends its block with Halt.
 */
#include "builder/process_fixture.hpp"

namespace builder_test {
namespace {

using namespace plim;

using MeasureTest = ProcessTest;
using DumpTest = ProcessTest;

TEST_F(MeasureTest, MakesAFutureSharingItsCellWithTheProcess) {
  auto a = qubit(), b = qubit();
  // Qubits are passed b then a, so the instruction lists 1 then 0, not sorted.
  Qubit* qubits[] = {b.get(), a.get()};
  auto made = process.measure(qubits);
  ASSERT_TRUE(made);
  const Future& future = **made;
  EXPECT_EQ(future.index, 1u) << "future 0 is the constant";
  EXPECT_EQ(future.pid, kPid);
  EXPECT_EQ(last(), (Instruction{Measure{{1, 0}, 1}}));
  EXPECT_EQ(process.metrics.future_count, 2u);
  ASSERT_EQ(process.futures.size(), 2u);
  EXPECT_EQ(process.futures[1], future.value);
  EXPECT_FALSE(future.value->has_value());
  EXPECT_TRUE(a->measured && b->measured);
  EXPECT_TRUE(a->allocated && b->allocated);
}

TEST_F(MeasureTest, EmptyListIsMeasured) {
  // An empty list is not refused; it still makes future 1.
  auto made = process.measure({});
  ASSERT_TRUE(made);
  EXPECT_EQ(last(), (Instruction{Measure{{}, 1}}));
}

TEST_F(MeasureTest, FeatureIsCheckedBeforeAnyQubit) {
  process.features = without(&Features::allow_measure);
  // The stranger would be refused by pid, so its untouched mark shows that the feature refused
  // first and no qubit was looked at.
  Qubit stranger = foreign_qubit(0, false);
  Qubit* qubits[] = {&stranger};
  EXPECT_EQ(error_of(process.measure(qubits)), PlimError::MeasureNotAllowed);
  EXPECT_FALSE(stranger.measured);
  EXPECT_EQ(process.metrics.future_count, 1u);
}

TEST_F(MeasureTest, RefusedQubitLeavesEarlierOnesMarkedAndMakesNoFuture) {
  auto a = qubit(), b = qubit();
  Qubit stranger = foreign_qubit(1);
  // released is a copy of b with its allocated flag cleared.
  Qubit released = *b;
  released.allocated = false;
  Qubit released_stranger = foreign_qubit(1, false);
  struct Case {
    const char* name;
    Qubit* second;
    PlimError expected;
  };
  const Case cases[] = {
      {"other pid", &stranger, PlimError::UnmatchedPid},
      {"released", &released, PlimError::DeallocatedQubit},
      {"pid before released", &released_stranger, PlimError::UnmatchedPid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mark is cleared in each case so the check below sees only what this call did. a is
    // marked before the second qubit is refused, and no future number or instruction is used;
    // block 0 keeps its two allocations.
    a->measured = false;
    Qubit* qubits[] = {a.get(), c.second};
    EXPECT_EQ(error_of(process.measure(qubits)), c.expected);
    EXPECT_TRUE(a->measured);
    EXPECT_FALSE(c.second->measured);
    EXPECT_EQ(process.metrics.future_count, 1u);
    EXPECT_EQ(process.futures.size(), 1u);
    EXPECT_EQ(code(0).size(), 2u);
  }
}

TEST_F(MeasureTest, WithoutValidAfterMeasureTheQubitsAreReleased) {
  auto a = qubit(), b = qubit();
  process.features = without(&Features::valid_after_measure);
  Qubit* qubits[] = {a.get(), b.get()};
  // Measuring releases both qubits, so any later use of them is refused as deallocated.
  ASSERT_TRUE(process.measure(qubits));
  EXPECT_FALSE(a->allocated);
  EXPECT_FALSE(b->allocated);
  EXPECT_EQ(process.apply_gate(PauliX{}, *a), PlimError::DeallocatedQubit);
  EXPECT_EQ(error_of(process.measure(qubits)), PlimError::DeallocatedQubit);
}

TEST_F(MeasureTest, RefusedAppendKeepsMarksFlagsAndTheLostFuture) {
  struct Case {
    const char* name;
    bool in_scope;
    PlimError expected;
  };
  const Case cases[] = {
      {"open inverse scope", true, PlimError::NonGateInstruction},
      {"ended block", false, PlimError::TerminatedBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process fresh{kPid};
    std::swap(process, fresh);
    auto a = qubit();
    process.features = without(&Features::valid_after_measure);
    if (c.in_scope) {
      ASSERT_EQ(process.adj_begin(), PlimError::Success);
    } else {
      terminate();
    }
    Qubit* qubits[] = {a.get()};
    // Qubits are marked and released before the append fails, and the future number is used up.
    // Its cell is held by the process only, since no handle comes back.
    EXPECT_EQ(error_of(process.measure(qubits)), c.expected);
    EXPECT_TRUE(a->measured);
    EXPECT_FALSE(a->allocated);
    EXPECT_EQ(process.metrics.future_count, 2u);
    ASSERT_EQ(process.futures.size(), 2u);
    EXPECT_EQ(process.futures[1].use_count(), 1) << "held by the process alone";

    if (c.in_scope) {
      ASSERT_EQ(process.adj_end(), PlimError::Success);
    }
    // In the ended block int_new would be refused too, so the next number is checked only after
    // the scope closes: it is 2, skipping the lost 1.
    auto next = process.int_new(3);
    if (c.in_scope) {
      ASSERT_TRUE(next);
      EXPECT_EQ((*next)->index, 2u) << "the lost number is not reused";
    }
  }
}

TEST_F(DumpTest, MakesADumpSharingItsCellWithTheProcess) {
  auto a = qubit(), b = qubit();
  Qubit* qubits[] = {b.get(), a.get()};
  auto made = process.dump(qubits);
  ASSERT_TRUE(made);
  // Dumps are numbered from 0, apart from futures, and a second dump of the same qubits takes 1.
  // Making a dump leaves the process unready.
  EXPECT_EQ(last(), (Instruction{plim::Dump{{1, 0}, 0}}));
  EXPECT_EQ(process.metrics.dump_count, 1u);
  ASSERT_EQ(process.dumps.size(), 1u);
  EXPECT_EQ(process.dumps[0], (*made)->value);
  EXPECT_FALSE(process.metrics.ready);
  ASSERT_TRUE(process.dump(qubits));
  EXPECT_EQ(last(), (Instruction{plim::Dump{{1, 0}, 1}}));
}

TEST_F(DumpTest, ChecksInOrder) {
  auto a = qubit();
  Qubit released = *a;
  released.allocated = false;
  Qubit stranger = foreign_qubit(0);
  Qubit released_stranger = foreign_qubit(0, false);
  struct Case {
    const char* name;
    bool allowed;
    std::vector<Qubit*> qubits;
    bool in_scope;
    PlimError expected;
    uint64_t dump_count;
  };
  // Each case runs on a fresh process. With released before stranger, the released qubit fails
  // first and the stranger is never reached. The append refused in the open scope has already
  // taken dump 0.
  const Case cases[] = {
      {"feature first", false, {&released_stranger}, true, PlimError::DumpNotAllowed, 0},
      {"pid before released", true, {&released_stranger}, true, PlimError::UnmatchedPid, 0},
      {"first qubit decides", true, {&released, &stranger}, true, PlimError::DeallocatedQubit, 0},
      {"then the append", true, {a.get()}, true, PlimError::NonGateInstruction, 1},
      {"accepted", true, {a.get()}, false, PlimError::Success, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process fresh{kPid};
    std::swap(process, fresh);
    auto own = qubit();
    process.features = c.allowed ? Features{} : without(&Features::allow_dump);
    if (c.in_scope) {
      ASSERT_EQ(process.adj_begin(), PlimError::Success);
    }
    EXPECT_EQ(error_of(process.dump(c.qubits)), c.expected);
    EXPECT_EQ(process.metrics.dump_count, c.dump_count);
    EXPECT_EQ(process.dumps.size(), c.dump_count);
  }
}

TEST_F(DumpTest, WithoutContinueAfterDumpTheFirstDumpClosesTheProcess) {
  auto a = qubit();
  process.features = without(&Features::continue_after_dump);
  Qubit* qubits[] = {a.get()};
  // With the feature off, the dump is followed at once by Halt and the process becomes ready.
  ASSERT_TRUE(process.dump(qubits));
  EXPECT_TRUE(process.metrics.ready);
  EXPECT_EQ(code(0), (Instructions{Alloc{false, 0}, plim::Dump{{0}, 0}, End{Halt{}}}));

  // The next dump finds block 0 ended and is refused after taking its number. prepare then finds
  // nothing to add.
  EXPECT_EQ(error_of(process.dump(qubits)), PlimError::TerminatedBlock);
  EXPECT_EQ(process.metrics.dump_count, 2u) << "the refused dump's number is used up";
  EXPECT_EQ(process.prepare_for_execution(), PlimError::Success);
  EXPECT_EQ(code(0).size(), 3u);
}

// Ready already, the process still ends the dump's block: a run that reaches
// the block needs its End.
TEST_F(DumpTest, WithoutContinueAfterDumpAReadyProcessEndsTheDumpsBlockToo) {
  auto a = qubit();
  auto next = label();
  // prepare ends block 0 first. The dump then goes into block 1, which gets its own Halt.
  ASSERT_EQ(process.prepare_for_execution(), PlimError::Success);
  ASSERT_EQ(process.open_block(*next), PlimError::Success);
  process.features = without(&Features::continue_after_dump);
  Qubit* qubits[] = {a.get()};
  ASSERT_TRUE(process.dump(qubits));
  EXPECT_TRUE(process.metrics.ready);
  EXPECT_EQ(code(1), (Instructions{plim::Dump{{0}, 0}, End{Halt{}}}));
  EXPECT_EQ(code(0), (Instructions{Alloc{false, 0}, End{Halt{}}}));
}

}  // namespace
}  // namespace builder_test
