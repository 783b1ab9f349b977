#include "fenn/src/math/magnitude.hpp"

namespace fenn {

void magnitudes(const Amplitude* in, uint64_t count, double* out) noexcept {
  for (uint64_t i = 0; i < count; ++i) out[i] = magnitude(in[i]);
}

double add_squared_magnitudes(const Amplitude* in, uint64_t count, double sum) noexcept {
  for (uint64_t i = 0; i < count; ++i) {
    const double m = magnitude(in[i]);
    sum += m * m;
  }
  return sum;
}

}  // namespace fenn
