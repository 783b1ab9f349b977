// Releases as a host can send them through the C interface, on every back
// end: hand-made code on the serialised road in both encodings, and the
// builder's loop that releases one qubit on every pass, run in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "builder/c_handles.hpp"
#include "fenn.h"
#include "libplim/src/encoding/serialize.hpp"
#include "plim.h"
#include "tessor_nivra.h"
#include "tests/support/program.hpp"

namespace {

using builder_test::allocate;
using builder_test::label;
using builder_test::new_process;
using builder_test::QubitPtr;
using support::alloc;
using support::halt;
using support::measure;
using support::Program;
using support::release;
using support::x;

enum class BackEnd { Dense, Sparse, External };
constexpr BackEnd kBackEnds[] = {BackEnd::Dense, BackEnd::Sparse, BackEnd::External};

const char* name_of(BackEnd back_end) {
  return back_end == BackEnd::Dense ? "dense" : back_end == BackEnd::Sparse ? "sparse" : "external";
}

struct Outcome {
  int code = -1;
  std::vector<int64_t> futures;  // on success
};

Outcome run_serialized(const Program& program, plim::DataType type, BackEnd back_end) {
  const plim::ByteBuffer code = plim::encoding::encode_quantum_code(program.code(), type);
  const plim::ByteBuffer metrics = plim::encoding::encode_metrics(program.metrics, type);
  const int data_type = static_cast<int>(type);
  Result* result = nullptr;
  Outcome outcome;
  outcome.code =
      back_end == BackEnd::External
          ? tessor_nivra_run_serialized(code.data(), code.size(), metrics.data(), metrics.size(),
                                        data_type, &result)
          : fenn_run_serialized(code.data(), code.size(), metrics.data(), metrics.size(),
                                data_type,
                                back_end == BackEnd::Dense ? FENN_SIM_DENSE : FENN_SIM_SPARSE,
                                &result);
  if (outcome.code != FENN_SUCCESS) {
    EXPECT_EQ(result, nullptr);
    return outcome;
  }
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(fenn_result_get(result, &bytes, &size), 0);
  const auto decoded = plim::encoding::decode_result({bytes, size}, type);
  EXPECT_TRUE(decoded.has_value());
  if (decoded) outcome.futures = decoded->future;
  EXPECT_EQ(fenn_result_delete(result), 0);
  return outcome;
}

TEST(ReleaseThroughTheCInterface, HandMadeCodeReleasingAQubitThatHoldsNoPosition) {
  struct Case {
    const char* name;
    std::vector<plim::Instruction> code;
    int expected;
    std::vector<int64_t> futures;
  };
  const Case cases[] = {
      {"released twice", {alloc(0), release(0), release(0), halt()}, FENN_UNDEFINED_ERROR, {}},
      {"released dirty, then clean",
       {alloc(0), release(0, true), release(0), halt()},
       FENN_UNDEFINED_ERROR,
       {}},
      // Qubit 1 was never allocated, and the map's first entry for it names
      // the position that qubit 0 holds: pushed, it would go to qubit 1 next,
      // and the X on qubit 0 would read as qubit 1's.
      {"never allocated, its position held by another qubit",
       {alloc(0), release(1), alloc(1), x(0), measure({1}, 1), halt()},
       FENN_UNDEFINED_ERROR,
       {}},
      {"a dirty position reused with its state",
       {alloc(0), x(0), release(0, true), alloc(1, true), measure({1}, 1), halt()},
       FENN_SUCCESS,
       {0, 1}},
  };
  for (const Case& c : cases) {
    Program program(2, 2);
    program.block(c.code);
    for (BackEnd back_end : kBackEnds) {
      for (plim::DataType type : {plim::DataType::JSON, plim::DataType::BIN}) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << name_of(back_end) << ", encoding "
                                        << static_cast<int>(type));
        const Outcome outcome = run_serialized(program, type, back_end);
        EXPECT_EQ(outcome.code, c.expected);
        EXPECT_EQ(outcome.futures, c.futures);
      }
    }
  }
}

// Block 0 allocates q and jumps to L; L releases q and jumps to itself. The
// second pass releases a qubit that holds no position and ends the run, which
// before pushed the same position on every pass without bound.
TEST(ReleaseThroughTheCInterface, BuilderLoopReleasingOneQubitEndsAtItsSecondPass) {
  for (BackEnd back_end : kBackEnds) {
    SCOPED_TRACE(name_of(back_end));
    builder_test::ProcessPtr process = new_process(4);
    Process* p = process.get();
    QubitPtr q = allocate(p);
    builder_test::LabelPtr loop = label(p);
    builder_test::LabelPtr unreached = label(p);
    ASSERT_EQ(plim_process_jump(p, loop.get()), 0);
    ASSERT_EQ(plim_process_open_block(p, loop.get()), 0);
    ASSERT_EQ(plim_process_free_qubit(p, q.get(), false), 0);
    ASSERT_EQ(plim_process_jump(p, loop.get()), 0);
    ASSERT_EQ(plim_process_open_block(p, unreached.get()), 0);
    ASSERT_EQ(plim_process_prepare_for_execution(p), 0);
    // A time limit, so that a loop the engine does not stop ends after a
    // second rather than when memory runs out.
    ASSERT_EQ(plim_process_set_timeout(p, 0), 0);

    const int code = back_end == BackEnd::External
                         ? tessor_nivra_run_and_set_result(p)
                         : fenn_run_and_set_result(
                               p, back_end == BackEnd::Dense ? FENN_SIM_DENSE : FENN_SIM_SPARSE);
    EXPECT_EQ(code, FENN_UNDEFINED_ERROR);
    double seconds = -1.0;
    EXPECT_EQ(plim_process_exec_time(p, &seconds), PLIM_DATA_NOT_AVAILABLE);
  }
}

}  // namespace
