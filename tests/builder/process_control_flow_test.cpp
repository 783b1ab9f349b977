/*
 * Exercises the builder Process's integer operations, labels and blocks, jumps and branches, and
 * prepare_for_execution through the ProcessTest fixture. Most tests walk cases in order to fix
 * which check refuses first. The order is the control-flow feature, then each operand's pid, then
 * the append into the current block, which an open inverse scope or an ended block refuses.
 * Metrics and the stored lists show whether a refused call still used up a future or block number.
 * The prepare tests follow how the Halt is added and how blocks are handed out.
 */
#include "builder/process_fixture.hpp"

namespace builder_test {
namespace {

using namespace plim;

using IntOpTest = ProcessTest;
using LabelTest = ProcessTest;
using PrepareTest = ProcessTest;

// All cases share one process, so before is read anew each time. Feature and pid refusals leave
// future_count alone. The append refused inside an open scope has already taken a number and grown
// futures, so the accepted case numbers its future 2.
TEST_F(IntOpTest, AddIntOpChecksInOrderAndKeepsTheFutureOfARefusedAppend) {
  auto own = future();
  Future stranger = foreign_future();
  struct Case {
    const char* name;
    bool allowed;
    const Future* lhs;
    const Future* rhs;
    bool in_scope;
    PlimError expected;
    uint64_t futures_made;
  };
  const Case cases[] = {
      {"feature first", false, &stranger, &stranger, true, PlimError::ControlFlowNotAllowed, 0},
      {"lhs pid", true, &stranger, own.get(), true, PlimError::UnmatchedPid, 0},
      {"rhs pid", true, own.get(), &stranger, true, PlimError::UnmatchedPid, 0},
      {"then the append", true, own.get(), own.get(), true, PlimError::NonGateInstruction, 1},
      {"accepted", true, own.get(), own.get(), false, PlimError::Success, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = process.metrics.future_count;
    // Features are reset in each case because the first case turns control flow off.
    process.features = c.allowed ? Features{} : without(&Features::allow_control_flow);
    // An open inverse scope refuses the IntOp with NonGateInstruction; it is closed again below so
    // that the next case starts outside it.
    if (c.in_scope) {
      ASSERT_EQ(process.adj_begin(), PlimError::Success);
    }
    auto made = process.add_int_op(ClassicalOp::Sub, *c.lhs, *c.rhs);
    EXPECT_EQ(error_of(made), c.expected);
    EXPECT_EQ(process.metrics.future_count, before + c.futures_made);
    EXPECT_EQ(process.futures.size(), process.metrics.future_count);
    if (made) {
      // own is future 1, so both operands are 1 and the destination is the number just taken.
      EXPECT_EQ(last(), (Instruction{IntOp{ClassicalOp::Sub, before, 1, 1}}));
      EXPECT_EQ((*made)->index, before);
    }
    if (c.in_scope) {
      ASSERT_EQ(process.adj_end(), PlimError::Success);
    }
  }
}

TEST_F(IntOpTest, IntNewAppendsItsValueButLeavesTheCellEmpty) {
  // Future 0 is already taken, so the new future is 1. The value 7 goes only into the IntSet, and
  // the cell stays empty until a result arrives.
  auto made = process.int_new(7);
  ASSERT_TRUE(made);
  EXPECT_EQ((*made)->index, 1u);
  EXPECT_EQ(last(), (Instruction{IntSet{1, 7}}));
  EXPECT_FALSE((*made)->value->has_value());

  process.features = without(&Features::allow_control_flow);
  // A feature refusal uses no number: future_count stays at 2.
  EXPECT_EQ(error_of(process.int_new(8)), PlimError::ControlFlowNotAllowed);
  EXPECT_EQ(process.metrics.future_count, 2u);
}

// Unlike the feature refusal, an ended block refuses int_new after its number is taken, so both
// the count and the futures list grow to 2.
TEST_F(IntOpTest, IntNewInAnEndedBlockUsesTheNumberUp) {
  terminate();
  EXPECT_EQ(error_of(process.int_new(8)), PlimError::TerminatedBlock);
  EXPECT_EQ(process.metrics.future_count, 2u);
  EXPECT_EQ(process.futures.size(), 2u);
}

// f is 1 and g is 2. int_set makes no future of its own and is encoded as an Add into 1 of future
// 0 and 2, leaving future_count at 3.
TEST_F(IntOpTest, IntSetAddsTheSourceToTheConstantZero) {
  auto f = future(), g = future();
  ASSERT_EQ(process.int_set(*f, *g), PlimError::Success);
  EXPECT_EQ(last(), (Instruction{IntOp{ClassicalOp::Add, 1, 0, 2}}));
  EXPECT_EQ(process.metrics.future_count, 3u);
}

TEST_F(IntOpTest, IntSetChecksInOrder) {
  auto own = future();
  Future stranger = foreign_future();
  struct Case {
    const char* name;
    bool allowed;
    const Future* destination;
    const Future* source;
    PlimError expected;
  };
  const Case cases[] = {
      {"feature first", false, &stranger, &stranger, PlimError::ControlFlowNotAllowed},
      {"destination pid", true, &stranger, own.get(), PlimError::UnmatchedPid},
      {"source pid", true, own.get(), &stranger, PlimError::UnmatchedPid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    process.features = c.allowed ? Features{} : without(&Features::allow_control_flow);
    EXPECT_EQ(process.int_set(*c.destination, *c.source), c.expected);
    // Block 0 keeps only the one instruction made with own; none of the refusals appends anything.
    EXPECT_EQ(code(0).size(), 1u);
  }
  terminate();
  EXPECT_EQ(process.int_set(*own, *own), PlimError::TerminatedBlock);
}

// A new label adds a block and numbers it, but current_block stays 0 until open_block switches to
// it.
TEST_F(LabelTest, LabelMakesANewBlockWithoutSwitching) {
  auto first = label();
  EXPECT_EQ(first->index, 1u);
  EXPECT_EQ(first->pid, kPid);
  EXPECT_EQ(process.metrics.block_count, 2u);
  EXPECT_EQ(process.blocks.size(), 2u);
  EXPECT_EQ(process.current_block, 0u);

  process.features = without(&Features::allow_control_flow);
  EXPECT_EQ(error_of(process.get_label()), PlimError::ControlFlowNotAllowed);
  EXPECT_EQ(process.metrics.block_count, 2u);
}

TEST_F(LabelTest, OpenBlockRefusesLabelsThatAreNotThisProcesss) {
  auto own = label();
  Label stranger = foreign_label();
  EXPECT_EQ(process.open_block(stranger), PlimError::UnmatchedPid);
  // Same pid, but no such block here: refused rather than left dangling.
  Label impostor{5, kPid};
  EXPECT_EQ(process.open_block(impostor), PlimError::UnmatchedPid);
  EXPECT_EQ(process.current_block, 0u);
  EXPECT_EQ(process.open_block(*own), PlimError::Success);
  EXPECT_EQ(process.current_block, 1u);
}

// Branch and jump succeed with allow_control_flow off. Branch{1, 1, 2} reads test future 1, then
// block 1 and otherwise block 2. Once the branch has ended block 0, any further end there is
// refused.
TEST_F(LabelTest, JumpAndBranchEndTheCurrentBlockWithoutLeavingIt) {
  auto then = label(), otherwise = label(), join = label();
  auto test = future();
  process.features = without(&Features::allow_control_flow);
  ASSERT_EQ(process.branch(*test, *then, *otherwise), PlimError::Success);
  EXPECT_EQ(last(), (Instruction{End{Branch{1, 1, 2}}}));
  EXPECT_EQ(process.current_block, 0u);
  EXPECT_EQ(process.jump(*join), PlimError::TerminatedBlock);

  ASSERT_EQ(process.open_block(*then), PlimError::Success);
  ASSERT_EQ(process.jump(*join), PlimError::Success);
  EXPECT_EQ(last(), (Instruction{End{Jump{3}}}));
  EXPECT_EQ(process.current_block, 1u);
  // Block 1 holds no gate, so its depth stays 0.
  EXPECT_EQ(process.blocks[1].block().depth, 0u);
}

// The test future is checked first, then the then label, then the otherwise label. No refused jump
// or branch ends block 0.
TEST_F(LabelTest, JumpAndBranchCheckPidsInOrder) {
  auto own_label = label();
  auto own_future = future();
  Label stranger_label = foreign_label();
  Future stranger_future = foreign_future();
  EXPECT_EQ(process.jump(stranger_label), PlimError::UnmatchedPid);
  struct Case {
    const char* name;
    const Future* test;
    const Label* then;
    const Label* otherwise;
  };
  const Case cases[] = {
      {"test", &stranger_future, own_label.get(), own_label.get()},
      {"then", own_future.get(), &stranger_label, own_label.get()},
      {"otherwise", own_future.get(), own_label.get(), &stranger_label},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(process.branch(*c.test, *c.then, *c.otherwise), PlimError::UnmatchedPid);
  }
  EXPECT_FALSE(process.blocks[0].terminated());
}

TEST_F(PrepareTest, NewProcessPreparedAtOnce) {
  // A fresh process holds only the constant future and the entry block, so prepare just ends block
  // 0 with Halt.
  ASSERT_EQ(process.prepare_for_execution(), PlimError::Success);
  EXPECT_EQ(code(0), (Instructions{End{Halt{}}}));
  EXPECT_TRUE(process.metrics.ready);
  EXPECT_EQ(process.metrics.future_count, 1u);
  EXPECT_EQ(process.metrics.block_count, 1u);
  EXPECT_EQ(process.metrics.dump_count, 0u);
}

TEST_F(PrepareTest, OneQubitProgram) {
  auto q = qubit();
  ASSERT_EQ(process.prepare_for_execution(), PlimError::Success);
  // get_quantum_code hands out one block pointer per block, here a single one.
  const CodeBlock& block = *process.get_quantum_code().at(0);
  // An Alloc alone counts as no gate, so gate_count is empty and depth is 0.
  EXPECT_EQ(block.instructions, (Instructions{Alloc{false, 0}, End{Halt{}}}));
  EXPECT_TRUE(block.gate_count.empty());
  EXPECT_EQ(block.depth, 0u);
}

TEST_F(PrepareTest, SecondCallAppendsNothing) {
  ASSERT_EQ(process.prepare_for_execution(), PlimError::Success);
  // Once the process is ready, a second call adds no second Halt.
  EXPECT_EQ(process.prepare_for_execution(), PlimError::Success);
  EXPECT_EQ(code(0).size(), 1u);
}

TEST_F(PrepareTest, RefusedHaltLeavesTheProcessOpen) {
  // Halt is not a gate, so an open inverse scope refuses it. Nothing is appended, and the process
  // stays unready until the scope closes.
  ASSERT_EQ(process.adj_begin(), PlimError::Success);
  EXPECT_EQ(process.prepare_for_execution(), PlimError::NonGateInstruction);
  EXPECT_FALSE(process.metrics.ready);
  EXPECT_TRUE(code(0).empty());
  ASSERT_EQ(process.adj_end(), PlimError::Success);
  EXPECT_EQ(process.prepare_for_execution(), PlimError::Success);
  EXPECT_TRUE(process.metrics.ready);
  EXPECT_EQ(code(0), (Instructions{End{Halt{}}}));
}

// Ready already (one branch ended with Halt), the process may still have an
// open block; prepare ends it when the block can take the Halt, and answers 0
// either way.
TEST_F(PrepareTest, OnAReadyProcessEndsTheOpenBlock) {
  struct Case {
    const char* name;
    bool in_scope;
    Instructions expected;
  };
  const Case cases[] = {
      {"open block", false, {Gate{PauliX{}, 0, {}}, End{Halt{}}}},
      {"open inverse scope, which holds the gate and cannot take the Halt", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case swaps in a fresh process of the same pid, so the fixture's helpers build on it.
    Process fresh{kPid};
    std::swap(process, fresh);
    auto q = qubit();
    auto other = label();
    // The first prepare ends block 0 and marks the process ready before block 1 is opened.
    ASSERT_EQ(process.prepare_for_execution(), PlimError::Success);
    ASSERT_EQ(process.open_block(*other), PlimError::Success);
    if (c.in_scope) {
      ASSERT_EQ(process.adj_begin(), PlimError::Success);
    }
    ASSERT_EQ(process.apply_gate(PauliX{}, *q), PlimError::Success);

    // In the scope case the gate sits in the open scope and the Halt is refused. The call still
    // answers Success, and block 1 stays empty.
    EXPECT_EQ(process.prepare_for_execution(), PlimError::Success);
    EXPECT_TRUE(process.metrics.ready);
    EXPECT_EQ(code(1), c.expected);
    EXPECT_EQ(code(0), (Instructions{Alloc{false, 0}, End{Halt{}}}));
  }
}

TEST_F(PrepareTest, ConditionalProgramHandsOutEveryBlockInOrder) {
  // The program measures qubit 0 into future 1 and branches on it to a or b. Both jump to c, which
  // prepare ends with Halt.
  auto q = qubit();
  Qubit* qubits[] = {q.get()};
  auto bit = std::move(process.measure(qubits)).value();
  auto a = label(), b = label(), c = label();
  ASSERT_EQ(process.branch(*bit, *a, *b), PlimError::Success);
  ASSERT_EQ(process.open_block(*a), PlimError::Success);
  ASSERT_EQ(process.apply_gate(PauliX{}, *q), PlimError::Success);
  ASSERT_EQ(process.jump(*c), PlimError::Success);
  ASSERT_EQ(process.open_block(*b), PlimError::Success);
  ASSERT_EQ(process.jump(*c), PlimError::Success);
  ASSERT_EQ(process.open_block(*c), PlimError::Success);
  ASSERT_EQ(process.prepare_for_execution(), PlimError::Success);

  const auto blocks = process.get_quantum_code();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0], &process.blocks[0].block()) << "references, not copies";
  EXPECT_EQ(blocks[0]->instructions,
            (Instructions{Alloc{false, 0}, Measure{{0}, 1}, End{Branch{1, 1, 2}}}));
  EXPECT_EQ(blocks[1]->instructions, (Instructions{Gate{PauliX{}, 0, {}}, End{Jump{3}}}));
  // The single X gives block 1 a depth of 1, while blocks with no gates keep 0.
  EXPECT_EQ(blocks[1]->depth, 1u);
  EXPECT_EQ(blocks[2]->instructions, (Instructions{End{Jump{3}}}));
  EXPECT_EQ(blocks[3]->instructions, (Instructions{End{Halt{}}}));
}

}  // namespace
}  // namespace builder_test
