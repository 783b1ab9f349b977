/*
 * Each thread keeps its own ChaCha12 generator, and next() replaces it with one seeded from
 * os_seed when none exists yet, when 64 KiB have been drawn since seeding, or when a fork has
 * bumped the shared generation counter since it was seeded.
 */
#include "fenn/src/runtime/thread_rng.hpp"

#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "fenn/src/runtime/chacha.hpp"

namespace fenn::runtime {
namespace {

// Each output adds 8 bytes, so a generator serves 65536 / 8 = 8192 outputs before it is replaced.
constexpr uint64_t kReseedAfterBytes = 64 * 1024;

// Bumped in every child after fork, so that parent and child never share a
// keystream.
std::atomic<uint64_t> fork_generation{0};

void on_fork_child() { fork_generation.fetch_add(1, std::memory_order_relaxed); }

void register_fork_handler() {
  // The static initializer runs once per process, so the fork handler is registered only once,
  // however many threads seed.
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, on_fork_child);
    return true;
  }();
  (void)registered;
}

bool read_urandom(uint8_t* out, std::size_t size) {
  std::FILE* file = std::fopen("/dev/urandom", "rb");
  if (file == nullptr) return false;
  const bool complete = std::fread(out, 1, size, file) == size;
  std::fclose(file);
  return complete;
}

struct ThreadRng {
  std::optional<ChaCha12> generator;
  uint64_t bytes_since_seed = 0;
  uint64_t generation = 0;

  void restart(const std::array<uint8_t, 32>& seed) {
    register_fork_handler();
    generator.emplace(seed);
    bytes_since_seed = 0;
    generation = fork_generation.load(std::memory_order_relaxed);
  }

  uint64_t next() {
    const uint64_t now = fork_generation.load(std::memory_order_relaxed);
    // A seed set by restart is kept only until the same byte or fork limit is reached.
    if (!generator || bytes_since_seed >= kReseedAfterBytes || generation != now) {
      register_fork_handler();
      generator.emplace(os_seed());
      bytes_since_seed = 0;
      generation = now;
    }
    bytes_since_seed += 8;
    return generator->next_u64();
  }
};

ThreadRng& this_thread_rng() {
  // It starts with no generator, so the thread's first next() seeds it.
  thread_local ThreadRng rng;
  return rng;
}

}  // namespace

std::array<uint8_t, 32> os_seed() {
  std::array<uint8_t, 32> seed{};
  std::size_t filled = 0;
  while (filled < seed.size()) {
    const ssize_t got = getrandom(seed.data() + filled, seed.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Any failure other than EINTR refills the whole seed from /dev/urandom, discarding the bytes
    // getrandom already gave.
    if (!read_urandom(seed.data(), seed.size()))
      throw std::runtime_error("no source of operating-system randomness");
    return seed;
  }
  return seed;
}

uint64_t thread_rng_next_u64() { return this_thread_rng().next(); }

void seed_thread_rng(const std::array<uint8_t, 32>& seed) { this_thread_rng().restart(seed); }

}  // namespace fenn::runtime
