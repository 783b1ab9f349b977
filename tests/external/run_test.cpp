// The external back end's C functions, observed through the recording closed
// library: which calls reach the library, and that every environment is
// released exactly once, whatever way the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "external/recording_fixture.hpp"
#include "fenn.h"
#include "plim.h"
#include "tessor_nivra.h"

namespace {

using external_test::calls;
using external_test::Lines;
using RunTest = external_test::RecordingTest;

// A process of `qubits` qubits with an X on the first; prepared unless asked
// otherwise.
struct Program {
  // Return codes are ignored here; the tests rely on the recorded calls instead. The X is applied
  // only when there is a first handle, so Program(0) allocates nothing.
  explicit Program(unsigned qubits, bool prepare = true) {
    plim_process_new(5, &process);
    handles.resize(qubits);
    for (Qubit*& qubit : handles) plim_process_allocate_qubit(process, false, &qubit);
    if (qubits != 0) plim_process_apply_gate(process, PLIM_GATE_PAULI_X, 0.0, handles[0]);
    if (prepare) plim_process_prepare_for_execution(process);
  }
  ~Program() {
    // Qubit handles are deleted before the process they were allocated from.
    for (Qubit* qubit : handles) plim_qubit_delete(qubit);
    plim_process_delete(process);
  }

  // Runs the encoded code and metrics; *result stays as given unless 0.
  int run_serialized(int data_type, Result** result) {
    const uint8_t *code = nullptr, *metrics = nullptr;
    size_t code_size = 0, metrics_size = 0;
    int ignored = 0;
    // Both parts are serialized before they are fetched. The fetched pointers and sizes feed the
    // run directly, and the third output of each fetch is not checked.
    plim_process_serialize_quantum_code(process, data_type);
    plim_process_serialize_metrics(process, data_type);
    plim_process_get_serialized_quantum_code(process, &code, &code_size, &ignored);
    plim_process_get_serialized_metrics(process, &metrics, &metrics_size, &ignored);
    // The log is cleared just before the run, so calls() afterwards shows only what this run asked
    // of the library.
    tz_nivra_recording::clear_calls();
    return tessor_nivra_run_serialized(code, code_size, metrics, metrics_size, data_type, result);
  }

  Process* process = nullptr;
  std::vector<Qubit*> handles;
};

long count(const Lines& log, std::string_view prefix) {
  // rfind(prefix, 0) == 0 is a starts-with test: it only matches prefix at position 0.
  return std::count_if(log.begin(), log.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST_F(RunTest, ASuccessfulRunReleasesItsOneEnvironmentLast) {
  for (int data_type : {PLIM_DATA_JSON, PLIM_DATA_BIN}) {
    SCOPED_TRACE(data_type);
    // The recorder is reset for each data type so environment numbering starts again at env1.
    tz_nivra_recording::reset();
    Program program(3);
    Result* result = nullptr;
    ASSERT_EQ(program.run_serialized(data_type, &result), 0);
    ASSERT_NE(result, nullptr);
    // Three qubits give create_environment(3). The X on the first handle is the only gate call,
    // and the release is the last call.
    EXPECT_EQ(calls(), (Lines{"create_environment(3) -> env1", "sigma_x(env1, 2, [])",
                              "delete_environment(env1)"}));
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    fenn_result_get(result, &bytes, &size);
    // The encoded result is handed back to the process in the same data type; 0 means it was
    // accepted. The result is released afterwards.
    EXPECT_EQ(plim_process_set_serialized_result(program.process, bytes, size, data_type), 0);
    fenn_result_delete(result);
  }
}

TEST_F(RunTest, RefusalsBeforeTheRunMakeNoLibraryCall) {
  Program wide(51);
  // untouched starts as a dummy non-null pointer that is never dereferenced; it only shows whether
  // a refused run wrote to *result.
  Result* untouched = reinterpret_cast<Result*>(&wide);
  EXPECT_EQ(wide.run_serialized(PLIM_DATA_BIN, &untouched), FENN_TOO_MANY_QUBITS);
  EXPECT_EQ(calls(), Lines{});
  EXPECT_EQ(tessor_nivra_run_and_set_result(wide.process), FENN_TOO_MANY_QUBITS);
  EXPECT_EQ(calls(), Lines{});

  const uint8_t junk[] = {'{', '}'};
  // The two-byte "{}" input is refused for the JSON type and for data type 2 with
  // FENN_UNDEFINED_DATA_TYPE, before any library call.
  EXPECT_EQ(tessor_nivra_run_serialized(junk, sizeof junk, junk, sizeof junk, PLIM_DATA_JSON,
                                        &untouched),
            FENN_UNDEFINED_DATA_TYPE);
  EXPECT_EQ(tessor_nivra_run_serialized(junk, sizeof junk, junk, sizeof junk, 2, &untouched),
            FENN_UNDEFINED_DATA_TYPE);
  EXPECT_EQ(calls(), Lines{});
  EXPECT_EQ(untouched, reinterpret_cast<Result*>(&wide));
}

TEST_F(RunTest, AnUnpreparedProcessStillCreatesAndReleasesOneEnvironment) {
  Program program(2, /*prepare=*/false);
  Result* untouched = nullptr;
  // Without preparation the run still creates one environment and releases it, returns
  // FENN_NOT_READY and leaves *result as null.
  EXPECT_EQ(program.run_serialized(PLIM_DATA_JSON, &untouched), FENN_NOT_READY);
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(calls(), (Lines{"create_environment(2) -> env1", "delete_environment(env1)"}));

  tz_nivra_recording::clear_calls();
  EXPECT_EQ(tessor_nivra_run_and_set_result(program.process), FENN_NOT_READY);
  // The recorder is not reset between the two runs, so the second environment is numbered env2.
  EXPECT_EQ(calls(), (Lines{"create_environment(2) -> env2", "delete_environment(env2)"}));
  double seconds = 0;
  EXPECT_EQ(plim_process_exec_time(program.process, &seconds), 2);  // nothing stored
}

TEST_F(RunTest, ATimedOutRunReleasesItsEnvironmentOnce) {
  // Block 0 jumps to block 1, which jumps to itself: only the clock ends it.
  Program program(1, /*prepare=*/false);
  Label* loop = nullptr;
  plim_process_get_label(program.process, &loop);
  plim_process_jump(program.process, loop);
  plim_process_open_block(program.process, loop);
  plim_process_jump(program.process, loop);
  // The Halt goes into a block that nothing reaches.
  Label* unreached = nullptr;
  plim_process_get_label(program.process, &unreached);
  plim_process_open_block(program.process, unreached);
  ASSERT_EQ(plim_process_prepare_for_execution(program.process), PLIM_SUCCESS);
  // With a timeout of 0 and a block that jumps to itself, the run can end only through
  // FENN_TIMEOUT. The labels are deleted once the process is prepared.
  plim_process_set_timeout(program.process, 0);
  plim_label_delete(loop);
  plim_label_delete(unreached);

  tz_nivra_recording::clear_calls();
  EXPECT_EQ(tessor_nivra_run_and_set_result(program.process), FENN_TIMEOUT);
  const Lines log = calls();
  EXPECT_EQ(count(log, "create_environment"), 1);
  EXPECT_EQ(count(log, "delete_environment"), 1);
  EXPECT_EQ(log.back(), "delete_environment(env1)");
}

// A record of the closed library holds one word: a dump of more than 64
// positions (the builder allows repeats) would come back with its high bits
// dropped, so it ends the run on both roads before the library is asked.
TEST_F(RunTest, ADumpOfMoreThan64PositionsEndsTheRunBeforeTheLibraryIsAsked) {
  struct Case {
    std::size_t positions;
    int code;
  };
  const Case cases[] = {{64, FENN_SUCCESS}, {65, FENN_UNDEFINED_ERROR}, {200, FENN_UNDEFINED_ERROR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.positions << " positions");
    tz_nivra_recording::reset();
    Program program(2, /*prepare=*/false);
    std::vector<Qubit*> listed;
    // Positions alternate between the two qubits (i % 2), so a count above 2 relies on repeats
    // being allowed.
    for (std::size_t i = 0; i < c.positions; ++i) listed.push_back(program.handles[i % 2]);
    Dump* dumped = nullptr;
    ASSERT_EQ(plim_process_dump(program.process, listed.data(), listed.size(), &dumped), PLIM_SUCCESS);
    ASSERT_EQ(plim_process_prepare_for_execution(program.process), PLIM_SUCCESS);

    Result* result = nullptr;
    // The serialized road runs first and its log is kept in served before the log is cleared for
    // the second road, run_and_set_result.
    const int code = program.run_serialized(PLIM_DATA_BIN, &result);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(result != nullptr, c.code == FENN_SUCCESS);
    if (result != nullptr) fenn_result_delete(result);
    const Lines served = calls();

    tz_nivra_recording::clear_calls();
    EXPECT_EQ(tessor_nivra_run_and_set_result(program.process), c.code);
    bool available = false;
    plim_dump_available(dumped, &available);
    // The dump has a value only when the run succeeded.
    EXPECT_EQ(available, c.code == FENN_SUCCESS);
    plim_dump_delete(dumped);

    // On both roads the dump call reaches the library only for 64 positions. Either way exactly
    // one environment is created and released, and the release comes last.
    for (const Lines& log : {served, calls()}) {
      EXPECT_EQ(count(log, "dump("), c.code == FENN_SUCCESS ? 1 : 0);
      EXPECT_EQ(count(log, "create_environment"), 1);
      EXPECT_EQ(count(log, "delete_environment"), 1);
      EXPECT_EQ(log.back().rfind("delete_environment", 0), 0u);
    }
  }
}

TEST_F(RunTest, AUnitaryGateEndsTheRunWithUnsupportedPlugin) {
  // Hand-written code with one Unitary gate on qubit 0.
  const std::string code =
      R"([{"instructions":[{"Alloc":{"dirty":false,"target":0}},)"
      R"({"Gate":{"gate":{"Unitary":[[[0.0,0.0],[1.0,0.0]],[[1.0,0.0],[0.0,0.0]]]},"target":0,"control":[]}},)"
      R"({"End":"Halt"}],"gate_count":{"1":1},"depth":1}])";
  const std::string metrics =
      R"({"qubit_simultaneous":1,"qubit_count":1,"future_count":1,"dump_count":0,)"
      R"("block_count":1,"timeout":null,"plugins":[],"ready":true})";
  Result* untouched = nullptr;
  EXPECT_EQ(tessor_nivra_run_serialized(reinterpret_cast<const uint8_t*>(code.data()), code.size(),
                                        reinterpret_cast<const uint8_t*>(metrics.data()),
                                        metrics.size(), PLIM_DATA_JSON, &untouched),
            FENN_UNSUPPORTED_PLUGIN);
  EXPECT_EQ(untouched, nullptr);
  // The run creates and releases the environment and ends with FENN_UNSUPPORTED_PLUGIN, without a
  // gate call in between and without writing a result.
  EXPECT_EQ(calls(), (Lines{"create_environment(1) -> env1", "delete_environment(env1)"}));
}

}  // namespace
