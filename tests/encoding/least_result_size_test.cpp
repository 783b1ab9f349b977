// The least size of a run's encoded result, known from its counts before the
// run, against what the encoders write: exact for a result of the least
// content, never more than a result that a run can make.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "encoding/random_values.hpp"
#include "encoding/round_trip.hpp"
#include "libplim/src/encoding/serialize.hpp"

namespace {

using namespace plim;
using plim::encoding::encode_result;
using plim::encoding::least_result_size;

constexpr DataType kTypes[] = {DataType::JSON, DataType::BIN};

TEST(LeastResultSize, IsWhatTheEncodersWriteForTheLeastContent) {
  struct Counts {
    uint64_t futures, dumps;
  };
  const Counts counts[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 3}, {7, 2}};
  for (const DataType type : kTypes) {
    for (const Counts c : counts) {
      SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << ", " << c.futures
                                      << " futures, " << c.dumps << " dumps");
      ResultData least;
      least.future.assign(c.futures, 0);
      least.dump.assign(c.dumps, DumpData{Probability{}});  // slots that no Dump wrote
      least.exec_time = 0.0;
      EXPECT_EQ(least_result_size(c.futures, c.dumps, type), encode_result(least, type).size());
    }
  }
}

// Any future values and time, dumps as the back ends write them (Vector) or
// as Probability; Shots, which no run makes, can be shorter in JSON.
TEST(LeastResultSize, IsNeverMoreThanARunsResultTakes) {
  for (uint64_t seed = 0; seed < encoding_test::kRounds; ++seed) {
    SCOPED_TRACE(seed);
    encoding_test::RandomValues random(seed, false);
    ResultData result = random.result();
    std::erase_if(result.dump, [](const DumpData& dump) { return std::holds_alternative<Shots>(dump); });
    for (const DataType type : kTypes)
      ASSERT_LE(least_result_size(result.future.size(), result.dump.size(), type),
                encode_result(result, type).size());
  }
}

TEST(LeastResultSize, SaturatesInsteadOfWrapping) {
  for (const DataType type : kTypes) {
    EXPECT_EQ(least_result_size(UINT64_MAX, 0, type), UINT64_MAX);
    EXPECT_EQ(least_result_size(0, UINT64_MAX, type), UINT64_MAX);
    EXPECT_EQ(least_result_size(uint64_t{1} << 62, uint64_t{1} << 62, type), UINT64_MAX);
  }
}

}  // namespace
