#include "fenn/src/dense/dense_measurement.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include <emmintrin.h>

#include "fenn/src/math/magnitude.hpp"

namespace fenn::dense {

namespace {

// Amplitudes gathered or scaled at a time: 4 KiB, in the first-level cache.
constexpr uint64_t kTile = 256;
// Amplitudes in a cache line, and its log.
constexpr uint64_t kLine = 64 / sizeof(Amplitude);
constexpr unsigned kLogLine = 2;
// Lists of this many qubits (64 MiB) or more are larger than the caches:
// their zeros are streamed, their far-apart survivors asked for ahead.
constexpr unsigned kLarge = 22;

// Room for a tile of amplitudes on the stack, left unwritten (an Amplitude
// array would start as zeros).
union TileBuffer {
  TileBuffer() noexcept {}
  Amplitude items[kTile];
};

// Copies a run of survivors. Short runs are common (low positions
// measured), and a library call per run would cost more than its copy: a
// line (four amplitudes) at a time, then one by one.
inline void copy_run(const Amplitude* from, uint64_t count, Amplitude* to) noexcept {
  for (; count >= 4; count -= 4, from += 4, to += 4)
    std::memcpy(static_cast<void*>(to), from, 4 * sizeof(Amplitude));
  for (uint64_t k = 0; k < count; ++k) to[k] = from[k];
}

// The survivors of a block: the indices first | x for every x within
// `vary` (`first` is clear there) that agree with `outcomes` on the `fixed`
// positions. They come in runs of `length` consecutive indices, the run at
// start | x for every subset x of `spread`.
struct SurvivorRuns {
  bool any = false;
  uint64_t start = 0, spread = 0, length = 0;

  SurvivorRuns(uint64_t first, uint64_t vary, uint64_t fixed, uint64_t outcomes) noexcept {
    if ((first & fixed & ~vary) != (outcomes & fixed & ~vary)) return;
    const uint64_t free = vary & ~fixed;
    any = true;
    start = first | (outcomes & fixed & vary);
    length = uint64_t{1} << std::countr_one(free);
    spread = free & ~(length - 1);
  }

  // Calls run(first index, length) for each run, in index order.
  template <class Run>
  void each(const Run& run) const {
    if (!any) return;
    uint64_t x = 0;
    do {
      run(start | x, length);
      x = (x - spread) & spread;  // the next subset of `spread`, in order
    } while (x != 0);
  }

  // Whether runs this short lie this far apart (four lines or more) that in
  // a list larger than the caches they come a line or two at a time, where
  // the processor's own prefetchers see no stream to follow.
  bool sparse() const noexcept { return length < 16 * kLine && (spread & (~spread + 1)) >= 4 * kLine; }

  // The same as each, asking for the memory of later runs ahead.
  template <class Run>
  void each_read_ahead(const Amplitude* list, const Run& run) const {
    if (!any) return;
    const uint64_t lines = (length + kLine - 1) / kLine;
    uint64_t ahead = 0;
    bool more = true;
    const auto ask = [&] {
      if (!more) return;
      for (uint64_t l = 0; l < lines; ++l) __builtin_prefetch(list + (start | ahead) + l * kLine);
      ahead = (ahead - spread) & spread;
      more = ahead != 0;
    };
    // Some 32 lines in flight.
    for (uint64_t k = std::max<uint64_t>(2, 32 / lines); k != 0; --k) ask();
    uint64_t x = 0;
    do {
      run(start | x, length);
      ask();
      x = (x - spread) & spread;
    } while (x != 0);
  }
};

// Calls block(first, log2 length) for the aligned power-of-two blocks that
// make up [begin, end), in order.
template <class Block>
void for_each_aligned_block(uint64_t begin, uint64_t end, const Block& block) {
  while (begin < end) {
    uint64_t length = std::bit_floor(end - begin);
    if (begin != 0) length = std::min(length, begin & (~begin + 1));
    block(begin, static_cast<unsigned>(std::countr_zero(length)));
    begin += length;
  }
}

// The squared magnitudes of runs of survivors, added in index order; short
// or scaled runs go through a buffer so that the magnitudes are taken many
// at a time.
class WeightSum {
 public:
  WeightSum(const PendingCollapses& pending, double sum) noexcept : pending_(pending), sum_(sum) {}

  void add(const Amplitude* run, uint64_t length) noexcept {
    if (pending_.unscaled() && length >= kTile) {
      drain();
      sum_ = add_squared_magnitudes(run, length, sum_);
      return;
    }
    while (length != 0) {
      const uint64_t take = std::min(length, kTile - count_);
      copy_run(run, take, buffer_.items + count_);
      count_ += take;
      run += take;
      length -= take;
      if (count_ == kTile) drain();
    }
  }

  // Runs of one amplitude each (a low position fixed), in a tight loop;
  // with `read_ahead`, some 32 survivors ahead are asked for.
  void add_singles(const Amplitude* list, const SurvivorRuns& runs, bool read_ahead) noexcept {
    if (!runs.any) return;
    const uint64_t start = runs.start, spread = runs.spread;
    uint64_t x = 0, ahead = 0;
    if (read_ahead) {
      for (int k = 0; k < 32 && read_ahead; ++k) {
        __builtin_prefetch(list + (start | ahead));
        ahead = (ahead - spread) & spread;
        read_ahead = ahead != 0;
      }
    }
    do {
      uint64_t count = count_;
      do {
        buffer_.items[count++] = list[start | x];
        if (read_ahead) {
          __builtin_prefetch(list + (start | ahead));
          ahead = (ahead - spread) & spread;
          read_ahead = ahead != 0;
        }
        x = (x - spread) & spread;
      } while (x != 0 && count < kTile);
      count_ = count;
      if (count_ == kTile) drain();
    } while (x != 0);
  }

  double total() noexcept {
    drain();
    return sum_;
  }

 private:
  void drain() noexcept {
    if (count_ == 0) return;
    pending_.scale(buffer_.items, count_);
    sum_ = add_squared_magnitudes(buffer_.items, count_, sum_);
    count_ = 0;
  }

  const PendingCollapses& pending_;
  double sum_;
  uint64_t count_ = 0;
  TileBuffer buffer_;
};

// Writes (0.0, 0.0) over `count` amplitudes, past the caches when
// `stream`: in a list larger than they are nothing reads the zeros again
// soon, and an ordinary store would first read every line it writes.
void write_zeros(Amplitude* at, uint64_t count, bool stream) noexcept {
  if (!stream) return (void)std::fill_n(at, count, Amplitude{0.0, 0.0});
  double* const parts = &at->re;
  const __m128d zero = _mm_setzero_pd();
  for (uint64_t k = 0; k < 2 * count; k += 2) _mm_stream_pd(parts + k, zero);
}

struct Settle {
  Amplitude* list;
  const PendingCollapses& pending;
  bool stream;

  // The scales owed to `count` survivors from `first`, a tile at a time, in
  // the cache.
  void scale_in_place(uint64_t first, uint64_t count) const noexcept {
    if (pending.unscaled()) return;
    for (uint64_t t = 0; t < count; t += kTile) pending.scale(list + first + t, std::min(kTile, count - t));
  }

  // The aligned block of 2^log_length indices at `first`.
  void block(uint64_t first, unsigned log_length) const noexcept {
    const uint64_t length = uint64_t{1} << log_length;
    const uint64_t vary = length - 1;
    const uint64_t fixed = pending.fixed();
    const uint64_t outcomes = pending.outcomes() & fixed;
    if (pending.none_survive() || (first & fixed & ~vary) != (outcomes & ~vary))
      return write_zeros(list + first, length, stream);
    const uint64_t inside = fixed & vary;  // the fixed positions in the block
    if (inside == 0) return scale_in_place(first, length);
    const unsigned lowest = static_cast<unsigned>(std::countr_zero(inside));
    if (lowest >= kLogLine) {
      // Runs of whole lines that all survive or all die: each survivor run
      // is scaled where it lies, each other run stored over.
      const uint64_t run = uint64_t{1} << lowest;
      for (uint64_t at = first; at < first + length; at += run) {
        if (((at ^ outcomes) & inside) != 0) {
          write_zeros(list + at, run, stream);
        } else {
          scale_in_place(at, run);
        }
      }
      return;
    }
    // Survivors and zeros share lines, which are read anyway: in place.
    for (uint64_t i = first; i < first + length; ++i)
      list[i] = ((i ^ outcomes) & inside) == 0 ? pending.scaled(list[i]) : Amplitude{0.0, 0.0};
  }
};

}  // namespace

void PendingCollapses::add(uint64_t position, bool outcome, double scale) noexcept {
  several_ = pending_;
  pending_ = true;
  const uint64_t bit = uint64_t{1} << position;
  if ((fixed_ & bit) != 0 && ((outcomes_ & bit) != 0) != outcome) contradicted_ = true;
  fixed_ |= bit;
  if (outcome) outcomes_ |= bit;
  // x * 1.0 is x for every amplitude a list can hold (no arithmetic makes a
  // signalling NaN), so such a scale is owed nothing.
  if (scale != 1.0 && !contradicted_) scales_[count_++] = scale;
}

void PendingCollapses::scale(Amplitude* amplitudes, uint64_t count) const noexcept {
  for (unsigned k = 0; k < count_; ++k) {
    const double factor = scales_[k];
    for (uint64_t i = 0; i < count; ++i) amplitudes[i] = fenn::scale(factor, amplitudes[i]);
  }
}

double weight_of_one(const Amplitude* list, unsigned qubits, uint64_t position,
                     const PendingCollapses& pending) {
  const uint64_t bit = uint64_t{1} << position;
  // Every amplitude whose bit is set is zero: so is every term of the sum.
  if (pending.none_survive() || (pending.fixed() & ~pending.outcomes() & bit) != 0) return 0.0;
  const uint64_t fixed = pending.fixed() | bit;
  const uint64_t outcomes = pending.outcomes() | bit;
  const bool large = qubits >= kLarge;
  return sum_over_set_half(qubits, [&](uint64_t begin, uint64_t end, double sum) {
    WeightSum weight(pending, sum);
    for_each_aligned_block(begin, end, [&](uint64_t j, unsigned log_length) {
      // Numbers j ... j + 2^log_length - 1 are the indices from
      // set_half_index(j) that vary below log_length, skipping `bit`.
      const uint64_t below = (uint64_t{1} << log_length) - 1;
      const uint64_t vary = bit <= below ? ((below << 1) | 1) & ~bit : below;
      const SurvivorRuns runs(set_half_index(j, bit), vary, fixed, outcomes);
      const bool read_ahead = large && runs.sparse();
      if (runs.length == 1) return weight.add_singles(list, runs, read_ahead);
      const auto add = [&](uint64_t at, uint64_t length) { weight.add(list + at, length); };
      if (read_ahead) return runs.each_read_ahead(list, add);
      runs.each(add);
    });
    return weight.total();
  });
}

void settle(Amplitude* list, unsigned qubits, PendingCollapses& pending) {
  if (pending.empty()) return;
  const Settle settle{list, pending, qubits >= kLarge};
  // In the blocks the gates use, on the pool from the same register size.
  runtime::parallel_blocks(uint64_t{1} << qubits, [&settle](uint64_t begin, uint64_t end) {
    for_each_aligned_block(begin, end,
                           [&](uint64_t first, unsigned log_length) { settle.block(first, log_length); });
    // Streamed stores are ordered by nothing else.
    if (settle.stream) _mm_sfence();
  });
  pending = PendingCollapses();
}

}  // namespace fenn::dense
