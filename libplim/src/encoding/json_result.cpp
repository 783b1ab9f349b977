// Results: an object of the future values, the dumps (each a one-key object
// naming its variant) and the execution time.
#include "libplim/src/encoding/json.hpp"
#include "libplim/src/encoding/json_compound.hpp"
#include "libplim/src/encoding/json_writer.hpp"
#include "libplim/src/encoding/saturated_size.hpp"

namespace plim::encoding {

namespace {

// The field order matches both the writer's key order and the index switch in read_result_json: 0
// future, 1 dump, 2 exec_time.
constexpr std::string_view kResultFields[] = {"future", "dump", "exec_time"};
const RecordShape kResultShape{"ResultData", kResultFields};

// The names are listed in DumpData's alternative order, so variant 0, 1 and 2 are Vector,
// Probability and Shots. All kinds are Struct, so read_enum rejects a bare name string.
constexpr std::string_view kDumpNames[] = {"Vector", "Probability", "Shots"};
constexpr VariantKind kDumpKinds[] = {VariantKind::Struct, VariantKind::Struct,
                                      VariantKind::Struct};
static_assert(std::size(kDumpNames) == std::variant_size_v<DumpData>);
const EnumShape kDumpShape{kDumpNames, kDumpKinds};

constexpr std::string_view kVectorFields[] = {"basis_states", "amplitudes_real",
                                              "amplitudes_imag"};
constexpr std::string_view kProbabilityFields[] = {"basis_states", "probabilities"};
constexpr std::string_view kShotsFields[] = {"basis_states", "count", "total"};
// These are variant shapes, so key(0) opens both the wrapper and the record, as in
// `{"Vector":{"basis_states":`, and close() is `}}`.
const RecordShape kVectorShape{"DumpData", kDumpNames[0], kVectorFields};
const RecordShape kProbabilityShape{"DumpData", kDumpNames[1], kProbabilityFields};
const RecordShape kShotsShape{"DumpData", kDumpNames[2], kShotsFields};

// Basis states are an array of states, each an array of unsigned words.
void write_basis_states(const BasisStates& states, ByteBuffer& out) {
  write_json_array(states, out, [](BasisStates::State state, ByteBuffer& o) {
    write_json_u64_array(state, o);
  });
}

// No separate enum opening is written: each shape's key(0) and close() carry the one-key wrapper.
void write_dump_data_json(const DumpData& dump, ByteBuffer& out) {
  if (const auto* vector = std::get_if<Vector>(&dump)) {
    write_json_raw(kVectorShape.key(0), out);
    write_basis_states(vector->basis_states, out);
    write_json_raw(kVectorShape.key(1), out);
    write_json_double_array(vector->amplitudes_real, out);
    write_json_raw(kVectorShape.key(2), out);
    write_json_double_array(vector->amplitudes_imag, out);
    write_json_raw(kVectorShape.close(), out);
  } else if (const auto* probability = std::get_if<Probability>(&dump)) {
    write_json_raw(kProbabilityShape.key(0), out);
    write_basis_states(probability->basis_states, out);
    write_json_raw(kProbabilityShape.key(1), out);
    write_json_double_array(probability->probabilities, out);
    write_json_raw(kProbabilityShape.close(), out);
  } else {
    const auto& shots = std::get<Shots>(dump);
    write_json_raw(kShotsShape.key(0), out);
    write_basis_states(shots.basis_states, out);
    write_json_raw(kShotsShape.key(1), out);
    // The 32-bit counts are widened to unsigned 64-bit for writing.
    write_json_array(shots.count, out, [](uint32_t n, ByteBuffer& o) { write_json_u64(n, o); });
    write_json_raw(kShotsShape.key(2), out);
    write_json_u64(shots.total, out);
    write_json_raw(kShotsShape.close(), out);
  }
}

bool read_doubles(JsonReader& reader, std::vector<double>& out) {
  return read_list(reader, out, [&](double& value) { return reader.read_f64(value); });
}

// Each state's words go through one scratch list into the flat storage.
bool read_basis_states(JsonReader& reader, BasisStates& out) {
  // The scratch list is cleared before each state, so each push_back sees only that state's words.
  std::vector<uint64_t> words;
  return reader.read_array("a sequence", [&] {
    words.clear();
    if (!read_u64_list(reader, words)) return false;
    out.push_back(words);
    return true;
  });
}

bool read_dump_data_json(JsonReader& reader, DumpData& out) {
  std::size_t index = 0;
  return read_enum(reader, kDumpShape, index, [&](std::size_t variant) {
    // Each variant is read into a local and moved into `out` only after its record reads whole.
    if (variant == 0) {
      Vector vector;
      if (!read_record(reader, kVectorShape, [&](std::size_t field) {
            if (field == 0) return read_basis_states(reader, vector.basis_states);
            return read_doubles(reader, field == 1 ? vector.amplitudes_real
                                                   : vector.amplitudes_imag);
          })) {
        return false;
      }
      out = std::move(vector);
      return true;
    }
    if (variant == 1) {
      Probability probability;
      if (!read_record(reader, kProbabilityShape, [&](std::size_t field) {
            return field == 0 ? read_basis_states(reader, probability.basis_states)
                              : read_doubles(reader, probability.probabilities);
          })) {
        return false;
      }
      out = std::move(probability);
      return true;
    }
    Shots shots;
    if (!read_record(reader, kShotsShape, [&](std::size_t field) {
          switch (field) {
            case 0: return read_basis_states(reader, shots.basis_states);
            case 1:
              return read_list(reader, shots.count,
                               [&](uint32_t& count) { return reader.read_u32(count); });
            // Field 2 is total, the last of kShotsFields.
            default: return reader.read_u64(shots.total);
          }
        })) {
      return false;
    }
    out = std::move(shots);
    return true;
  });
}

}  // namespace

void write_result_json(const ResultData& result, ByteBuffer& out) {
  write_json_raw(kResultShape.key(0), out);
  write_json_array(result.future, out, [](int64_t value, ByteBuffer& o) { write_json_i64(value, o); });
  write_json_raw(kResultShape.key(1), out);
  write_json_array(result.dump, out, write_dump_data_json);
  write_json_raw(kResultShape.key(2), out);
  write_json_double(result.exec_time, out);
  write_json_raw(kResultShape.close(), out);
}

uint64_t least_result_json_size(uint64_t futures, uint64_t dumps) noexcept {
  // For example, futures = 2 and dumps = 1: the frame `{"future":[],"dump":[],"exec_time":0.0}` is
  // 39 bytes, two one-digit values with a comma add 3, and one empty dump
  // `{"Probability":{"basis_states":[],"probabilities":[]}}` adds 54, so the total is 96.
  constexpr uint64_t kBrackets = 2;  // of an array
  // `count` elements of `each` bytes, a comma between two of them.
  const auto elements = [](uint64_t count, uint64_t each) -> uint64_t {
    // No elements means no commas. Otherwise, for example, 3 values of 1 byte give 3·2 − 1 = 5, as
    // in "1,2,3".
    return count == 0 ? 0 : saturated_product(count, each + 1) - 1;
  };
  const uint64_t empty_dump = kProbabilityShape.key(0).size() + kBrackets +
                              kProbabilityShape.key(1).size() + kBrackets +
                              kProbabilityShape.close().size();
  // The array brackets of future and dump are counted here, so `elements` adds only the items and
  // their commas.
  const uint64_t frame = kResultShape.key(0).size() + kBrackets + kResultShape.key(1).size() +
                         kBrackets + kResultShape.key(2).size() + kJsonDoubleMinLength +
                         kResultShape.close().size();
  return saturated_sum({frame, elements(futures, 1), elements(dumps, empty_dump)});
}

Decoded<ResultData> read_result_json(std::span<const uint8_t> input) {
  return read_json_document<ResultData>(input, [](JsonReader& reader, ResultData& result) {
    // The three fields are accepted as an object with keys in any order or as a three-element
    // array, and none is optional.
    return read_record(reader, kResultShape, [&](std::size_t field) {
      switch (field) {
        case 0:
          return read_list(reader, result.future,
                           [&](int64_t& value) { return reader.read_i64(value); });
        case 1:
          // Dumps are appended one by one as read, with nothing reserved from the input.
          return read_list(reader, result.dump,
                           [&](DumpData& dump) { return read_dump_data_json(reader, dump); });
        default:
          return reader.read_f64(result.exec_time);
      }
    });
  });
}

}  // namespace plim::encoding
