#include "fenn/src/dense/dense_dump.hpp"

#include <emmintrin.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fenn/src/math/magnitude.hpp"
#include "fenn/src/runtime/worker_pool.hpp"

namespace fenn::dense {

namespace {

constexpr double kDumpThreshold = 1e-15;

// Packs an index over the dumped positions: bit k of the packed state is bit
// positions[m-1-k] of the index, so the last listed position gives bit 0.
// Up to 64 positions fill one word; past that the words follow the sparse
// simulator's layout, most significant first. When the positions run down
// one by one to the last (a whole register dumped in the order it was
// allocated), the packed state is a field of the index; otherwise tables
// give each byte of the index its contribution to each word, so a state
// costs a few lookups whatever the number of positions.
class Packer {
 public:
  Packer(Positions positions, uint64_t qubits)
      : width_(positions.size() <= 64 ? 1 : (positions.size() + 63) / 64) {
    const std::size_t m = positions.size();
    bool field = m <= 64;
    for (std::size_t k = 0; k < m && field; ++k) field = positions[m - 1 - k] == positions[m - 1] + k;
    if (field) {
      shift_ = m == 0 ? 0 : static_cast<unsigned>(positions[m - 1]);
      mask_ = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1;
      return;
    }
    bytes_ = (qubits + 7) / 8;
    table_.assign(width_ * bytes_ * 256, 0);
    // The bits that index bit p sets in word w: masks[w * 8 * bytes_ + p].
    std::vector<uint64_t> masks(width_ * 8 * bytes_, 0);
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t word = width_ - 1 - k / 64;
      masks[word * 8 * bytes_ + positions[m - 1 - k]] |= uint64_t{1} << (k % 64);
    }
    for (std::size_t w = 0; w < width_; ++w)
      for (std::size_t b = 0; b < bytes_; ++b) {
        uint64_t* row = &table_[(w * bytes_ + b) * 256];
        const uint64_t* bit_masks = &masks[w * 8 * bytes_ + 8 * b];
        for (unsigned v = 1; v < 256; ++v) row[v] = row[v & (v - 1)] | bit_masks[std::countr_zero(v)];
      }
  }

  std::size_t width() const noexcept { return width_; }
  bool is_field() const noexcept { return table_.empty(); }

  // The packed state of `index` when is_field().
  uint64_t field(uint64_t index) const noexcept { return (index >> shift_) & mask_; }

  void pack(uint64_t index, uint64_t* out) const noexcept {
    if (is_field()) {
      out[0] = field(index);
      return;
    }
    const uint64_t* row = table_.data();
    for (std::size_t w = 0; w < width_; ++w) {
      uint64_t word = 0;
      for (std::size_t b = 0; b < bytes_; ++b, row += 256) word |= row[(index >> (8 * b)) & 0xFF];
      out[w] = word;
    }
  }

 private:
  std::size_t width_;
  unsigned shift_ = 0;
  uint64_t mask_ = 0;
  std::size_t bytes_ = 0;
  std::vector<uint64_t> table_;  // empty when the state is a field of the index
};

// The index range is cut into blocks; a block belongs to the task whose
// range holds its first index, which then reads the whole block (the state
// is only read), so each block's entries are found and written by one task.
constexpr unsigned kBlockBits = 12;
constexpr uint64_t kBlock = uint64_t{1} << kBlockBits;

template <class Body>
void for_each_block(uint64_t size, const Body& body) {
  runtime::parallel_for(size, [&](uint64_t begin, uint64_t end) {
    for (uint64_t block = (begin + kBlock - 1) >> kBlockBits; block << kBlockBits < end; ++block)
      body(block, block << kBlockBits, std::min(size, (block + 1) << kBlockBits));
  });
}

// Magnitudes are taken this many at a time, into a buffer in the first-level
// cache, and turned into bits of the inclusion mask.
constexpr uint64_t kChunk = 256;

// Bit k set when magnitude k (of `length`, at most 64) is above the
// threshold; a NaN fails the comparison. Two at a time: every x86-64
// processor compares pairs of doubles.
uint64_t bits_above_threshold(const double* magnitude, uint64_t length) noexcept {
  const __m128d threshold = _mm_set1_pd(kDumpThreshold);
  uint64_t bits = 0;
  uint64_t k = 0;
  for (; k + 2 <= length; k += 2) {
    const int pair = _mm_movemask_pd(_mm_cmpgt_pd(_mm_loadu_pd(magnitude + k), threshold));
    bits |= static_cast<uint64_t>(pair) << k;
  }
  if (k < length) bits |= static_cast<uint64_t>(magnitude[k] > kDumpThreshold) << k;
  return bits;
}

// Bit i % 64 of masks[i / 64] is set when amplitude i is listed: its
// magnitude is above the threshold (a NaN magnitude fails the comparison).
// Returns how many of [begin, end) are.
uint64_t mark_included(const Amplitude* state, uint64_t begin, uint64_t end, uint64_t* masks) noexcept {
  double measured[kChunk];
  uint64_t count = 0;
  for (uint64_t chunk = begin; chunk < end; chunk += kChunk) {
    const uint64_t length = std::min(kChunk, end - chunk);
    magnitudes(state + chunk, length, measured);
    for (uint64_t first = 0; first < length; first += 64) {
      const uint64_t bits = bits_above_threshold(measured + first, std::min<uint64_t>(64, length - first));
      masks[(chunk + first) / 64] = bits;
      count += static_cast<uint64_t>(std::popcount(bits));
    }
  }
  return count;
}

// Sized once, with transparent huge pages asked for before the first write
// when the list is large: a fault then maps 2 MiB instead of 4 KiB, and
// fresh 4 KiB pages cost a fault each, which on some machines makes first
// touch far slower than the copy that fills them. Small lists skip the
// system calls.
template <class T>
void resize_fresh(std::vector<T>& list, std::size_t count) {
  list.reserve(count);
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugeFrom = std::size_t{1} << 21;
  if (count * sizeof(T) >= kHugeFrom) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<uintptr_t>(list.data()) + page - 1) / page * page;
    const auto last = reinterpret_cast<uintptr_t>(list.data() + count) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  list.resize(count);
}

// The three lists of a dump, sized. std::vector fills a new list on the
// calling thread, and in fresh memory that first touch is most of a large
// dump's cost; large lists are therefore filled on three threads at once.
void size_lists(std::vector<uint64_t>& words, std::size_t word_count, plim::Vector& vector,
                std::size_t count) {
  const auto size = [&](uint64_t list) {
    if (list == 0) resize_fresh(words, word_count);
    if (list == 1) resize_fresh(vector.amplitudes_real, count);
    if (list == 2) resize_fresh(vector.amplitudes_imag, count);
  };
  constexpr std::size_t kAloneBelow = std::size_t{1} << 16;
  if (count < kAloneBelow) {
    for (uint64_t list = 0; list < 3; ++list) size(list);
    return;
  }
  runtime::parallel_ranges(3, 3, [&](uint64_t begin, uint64_t end) {
    for (uint64_t list = begin; list < end; ++list) size(list);
  });
}

}  // namespace

plim::DumpData dump_amplitudes(std::span<const Amplitude> state, Positions positions) {
  const Packer packer(positions, std::countr_zero(state.size()));
  const std::size_t width = packer.width();

  // First pass: which amplitudes are listed and how many each block gives,
  // then where each block's entries start, so that the lists come out in
  // index order.
  const uint64_t blocks = (state.size() + kBlock - 1) >> kBlockBits;
  std::vector<uint64_t> masks((state.size() + 63) / 64);
  std::vector<uint64_t> starts(blocks + 1, 0);
  for_each_block(state.size(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    starts[block + 1] = mark_included(state.data(), begin, end, masks.data());
  });
  for (uint64_t block = 0; block < blocks; ++block) starts[block + 1] += starts[block];
  const std::size_t count = starts[blocks];

  // Second pass: each block writes its entries at its place. A run of 64
  // listed amplitudes, the common case, is copied without looking at the
  // bits one by one.
  std::vector<uint64_t> words;
  plim::Vector vector;
  size_lists(words, count * width, vector, count);
  uint64_t* const out_words = words.data();
  double* const out_real = vector.amplitudes_real.data();
  double* const out_imag = vector.amplitudes_imag.data();
  for_each_block(state.size(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    uint64_t at = starts[block];
    for (uint64_t base = begin; base < end; base += 64) {
      uint64_t bits = masks[base / 64];
      if (bits == ~uint64_t{0} && packer.is_field()) {
        for (uint64_t k = 0; k < 64; ++k) {
          out_words[at + k] = packer.field(base + k);
          out_real[at + k] = state[base + k].re;
          out_imag[at + k] = state[base + k].im;
        }
        at += 64;
        continue;
      }
      for (; bits != 0; bits &= bits - 1, ++at) {
        const uint64_t i = base + static_cast<uint64_t>(std::countr_zero(bits));
        packer.pack(i, out_words + at * width);
        out_real[at] = state[i].re;
        out_imag[at] = state[i].im;
      }
    }
  });
  vector.basis_states = plim::BasisStates(count, width, std::move(words));
  return vector;
}

}  // namespace fenn::dense
