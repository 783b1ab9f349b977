// Sizes of encodings worked out from counts alone, which a document may
// forge: they saturate at the largest value, which no buffer can hold,
// instead of wrapping.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace plim::encoding {

inline uint64_t saturated_product(uint64_t count, uint64_t each) noexcept {
  uint64_t product = 0;
  return __builtin_mul_overflow(count, each, &product) ? std::numeric_limits<uint64_t>::max()
                                                       : product;
}

inline uint64_t saturated_sum(std::initializer_list<uint64_t> sizes) noexcept {
  uint64_t sum = 0;
  for (const uint64_t size : sizes)
    if (__builtin_add_overflow(sum, size, &sum)) return std::numeric_limits<uint64_t>::max();
  return sum;
}

}  // namespace plim::encoding
