#include "fenn/src/runtime/worker_pool.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

namespace fenn::runtime::pool_detail {
namespace {

// The least number of indices a range of a pass holds.
constexpr uint64_t kMinChunk = 1024;
// Ranges of a long pass hold at most this many indices, so that the threads
// that finish first share out the end of it: with ranges sixteen times as
// long, the controlled gates of large registers waited for their last thread.
constexpr uint64_t kLongestChunk = uint64_t{1} << 12;
// Ranges per thread of a pass: what a thread that is preempted has not
// started, the others take over.
constexpr uint64_t kChunksPerThread = 8;
// Ranges of one pass at most: a stripe counts them in 32 bits. More are
// merged, which only makes them longer.
constexpr uint64_t kMostChunks = uint64_t{1} << 31;
// A size far beyond any machine; larger requests are lowered to it.
constexpr std::size_t kMaxThreads = std::size_t{1} << 16;
// Pass bodies are flat loops; a small stack lets more workers start where the
// address space is capped.
constexpr std::size_t kWorkerStack = std::size_t{1} << 20;
// Passes open at once, from different host threads; one more runs on its
// calling thread alone.
constexpr std::size_t kSlots = 8;
// A pass's ranges are dealt out in at most this many stripes, one per thread;
// threads beyond share them.
constexpr std::size_t kMaxStripes = 32;
// Data that different threads write sit this far apart: the processor
// fetches lines in pairs.
constexpr std::size_t kApart = 128;

// How long an idle worker watches for the next pass, and a caller for its
// last helpers, before going to sleep.
constexpr auto kSpin = std::chrono::microseconds(50);
// In a pool with more threads than processors, waits hand the processor on
// after this long: the thread that has the work may be waiting for it.
constexpr auto kCrowdedSpin = std::chrono::microseconds(2);
// How long a thread that ran all of its own ranges waits for a thread that
// has not started on its stripe, or stopped in the middle, before it takes
// that stripe's ranges itself.
constexpr auto kPatience = std::chrono::microseconds(2);

// Spins for up to kSpin until done() holds; tells whether it does. A
// crowded pool's threads give up the processor in between, past a moment.
template <class Done>
bool spin_until(const Done& done, bool crowded) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (done()) return true;
      __builtin_ia32_pause();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - start >= kSpin) return done();
    if (crowded && now - start >= kCrowdedSpin) sched_yield();
  }
}

// Sleeps while `word` holds `expected`; returns on a wake-up, a change of
// the word or a signal, so callers test their condition again.
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake(std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

uint64_t floor_pow2(uint64_t v) { return uint64_t{1} << (63 - std::countl_zero(v | 1)); }

uint64_t range_begin(uint64_t n, uint64_t chunks, uint64_t k) {
  const uint64_t size = n / chunks, extra = n % chunks;
  return k * size + std::min(k, extra);
}

// The ranges of one stripe, [first, first + length): its own thread takes
// them from the front, other threads, for a thread that is late, from the
// back, so that the late thread still finds the first ranges it ran in the
// last pass of the same shape, in its caches. Counts what was
// taken from either end; the caller sets it back when the pass closes, not
// when the next one opens, which would wait for the lines that other
// threads hold.
struct alignas(kApart) Stripe {
  std::atomic<uint64_t> taken{0};  // from the front in the low half, from the back in the high

  bool take(uint64_t first, uint64_t length, bool from_back, uint64_t& k) noexcept {
    uint64_t v = taken.load(std::memory_order_relaxed);
    for (;;) {
      const uint64_t front = v & 0xffffffffu, back = v >> 32;
      if (front + back >= length) return false;
      if (taken.compare_exchange_weak(v, v + (from_back ? uint64_t{1} << 32 : 1), std::memory_order_relaxed)) {
        k = from_back ? first + length - 1 - back : first + front;
        return true;
      }
    }
  }
};

// A place where a pass is open to the workers. Its owner, the thread that
// runs the pass, writes the description, then makes `state` odd (open); at
// the end it makes it even (closed) and waits until no worker is in it. A
// worker reads the description only while it is in an open state: it marks
// itself as in the slot, then checks that `state` still holds the value it
// saw, so an owner that found no worker in cannot have missed one.
struct alignas(kApart) Slot {
  std::atomic<uint32_t> state{0};
  std::atomic<bool> owned{false};
  uint32_t stripes = 0;
  uint64_t n = 0, chunks = 0;
  ChunkFn chunk = nullptr;
  void* context = nullptr;
  std::atomic<bool> failed{false};
  std::exception_ptr error;  // written by the first thread whose range threw

  // The owner sleeps until the last worker leaves: `waiting` says so, and
  // a leaving worker then counts `wake` up and wakes it.
  alignas(kApart) std::atomic<uint32_t> waiting{0};
  std::atomic<uint32_t> wake{0};

  Stripe stripe[kMaxStripes];
};

// Which slot a worker is in (its index + 1), or 0; one line per worker, so
// that joining and leaving a pass write nothing that others write.
struct alignas(kApart) Presence {
  std::atomic<uint32_t> slot{0};
};

class Pool {
 public:
  // The pool, made on the first call; nullptr only when its own record could
  // not be allocated, and then every pass runs on its caller.
  static Pool* instance() noexcept {
    static Pool* const pool = new (std::nothrow) Pool();
    return pool;
  }

  // The workers it started and the calling thread; starts them first.
  std::size_t participants() noexcept {
    start();
    return workers_ + 1;
  }

  // True on a worker and on a caller while it runs chunks of its own pass.
  bool inside_pass() const { return key_valid_ && pthread_getspecific(key_) != nullptr; }

  void run(uint64_t n, uint64_t chunks, ChunkFn chunk, void* context) {
    start();
    Slot* slot = workers_ == 0 || stopping_.load(std::memory_order_relaxed) ? nullptr : claim();
    if (slot == nullptr) return run_inline(n, chunks, chunk, context);

    chunks = std::min<uint64_t>(chunks, kMostChunks);
    slot->n = n;
    slot->chunks = chunks;
    slot->chunk = chunk;
    slot->context = context;
    slot->stripes = static_cast<uint32_t>(std::min<uint64_t>({workers_ + 1, chunks, kMaxStripes}));
    slot->failed.store(false, std::memory_order_relaxed);
    const uint32_t open = slot->state.load(std::memory_order_relaxed) + 1;
    // Not sequentially consistent: the caller goes straight on to the first
    // range, which is its own, while the store reaches the workers that
    // watch the slots; the fence that sleeping workers need comes after it.
    slot->state.store(open, std::memory_order_release);

    set_inside(true);
    const bool sleeping = sleepers_.load(std::memory_order_relaxed) != 0;
    if (sleeping) wake_sleepers();
    try {
      run_range(*slot, 0);
    } catch (...) {
      fail(*slot);
    }
    if (!sleeping) wake_sleepers();
    work(*slot, 0, false);
    set_inside(false);

    slot->state.store(open + 1, std::memory_order_seq_cst);  // no worker joins any more
    const uint32_t mark = static_cast<uint32_t>(slot - slots_) + 1;
    const auto left = [&] {
      for (std::size_t w = 0; w < workers_; ++w)
        if (presence_[w].slot.load(std::memory_order_seq_cst) == mark) return false;
      return true;
    };
    if (!spin_until(left, crowded_)) {
      for (;;) {
        const uint32_t wake = slot->wake.load(std::memory_order_seq_cst);
        slot->waiting.store(1, std::memory_order_seq_cst);
        if (left()) break;
        futex_wait(slot->wake, wake);
      }
      slot->waiting.store(0, std::memory_order_relaxed);
    }
    reset_stripes(*slot, slot->stripes);
    std::exception_ptr error;
    if (slot->failed.load(std::memory_order_relaxed)) error = std::exchange(slot->error, nullptr);
    slot->owned.store(false, std::memory_order_release);
    if (error) std::rethrow_exception(error);
  }

  void run_inline(uint64_t n, uint64_t chunks, ChunkFn chunk, void* context) {
    struct Inside {
      const Pool* pool;
      bool was;
      ~Inside() { pool->set_inside(was); }
    } restore{this, inside_pass()};
    set_inside(true);
    for (uint64_t k = 0; k < chunks; ++k)
      chunk(context, k, range_begin(n, chunks, k), range_begin(n, chunks, k + 1));
  }

 private:
  Pool() noexcept {
    try {
      threads_ = std::clamp<std::size_t>(worker_count(), 1, kMaxThreads);
      crowded_ = threads_ > available_processors();
    } catch (...) {
      threads_ = 1;  // the size could not even be read: the caller alone
    }
    for (Slot& slot : slots_) reset_stripes(slot, kMaxStripes);
    key_valid_ = pthread_key_create(&key_, nullptr) == 0;
    pthread_atfork(&Pool::before_fork, &Pool::after_fork_in_parent, &Pool::after_fork_in_child);
  }

  // Starts the workers once. A thread that cannot be created (process limit,
  // address space) ends the starting: the pool works with the ones it has,
  // the caller alone at worst.
  void start() noexcept {
    if (started_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(start_mutex_);
    if (started_.load(std::memory_order_relaxed)) return;
    if (threads_ > 1 && !stopping_.load(std::memory_order_relaxed)) {
      if (threads_handle_ == nullptr) threads_handle_ = new (std::nothrow) pthread_t[threads_ - 1];
      if (presence_ == nullptr) presence_ = new (std::nothrow) Presence[threads_ - 1];
      pthread_attr_t attributes;
      if (threads_handle_ != nullptr && presence_ != nullptr && pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, kWorkerStack);
        // Workers take none of the host's asynchronous signals; faults still
        // reach their handlers.
        sigset_t blocked, previous;
        sigfillset(&blocked);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
          sigdelset(&blocked, fault);
        const bool masked = pthread_sigmask(SIG_SETMASK, &blocked, &previous) == 0;
        for (std::size_t i = 1; i < threads_; ++i) {
          if (pthread_create(&threads_handle_[workers_], &attributes, &Pool::worker_main,
                             reinterpret_cast<void*>(i)) != 0)
            break;
          ++workers_;
        }
        if (masked) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        pthread_attr_destroy(&attributes);
      }
      // Once per process: a child of fork inherits the handler.
      static bool joined_at_exit = false;
      if (workers_ != 0 && !joined_at_exit) joined_at_exit = std::atexit(&Pool::stop_at_exit) == 0;
    }
    started_.store(true, std::memory_order_release);
  }

  static void* worker_main(void* index) {
    instance()->serve(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(index)));
    return nullptr;
  }

  void serve(uint32_t index) {
    set_inside(true);  // a body that starts a pass runs it inline
    uint32_t joined[kSlots] = {};  // the state of each slot when last joined
    // Whether a slot holds a pass this worker has not joined yet.
    const auto news = [&] {
      for (std::size_t s = 0; s < kSlots; ++s) {
        const uint32_t state = slots_[s].state.load(std::memory_order_seq_cst);
        if ((state & 1) != 0 && state != joined[s]) return true;
      }
      return stopping_.load(std::memory_order_relaxed);
    };
    for (;;) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      for (std::size_t s = 0; s < kSlots; ++s) {
        Slot& slot = slots_[s];
        const uint32_t state = slot.state.load(std::memory_order_acquire);
        if ((state & 1) == 0 || state == joined[s]) continue;
        joined[s] = state;
        Presence& here = presence_[index - 1];
        here.slot.store(static_cast<uint32_t>(s) + 1, std::memory_order_seq_cst);
        if (slot.state.load(std::memory_order_seq_cst) == state) work(slot, index, true);
        here.slot.store(0, std::memory_order_seq_cst);
        if (slot.waiting.load(std::memory_order_seq_cst) != 0) {
          slot.wake.fetch_add(1, std::memory_order_seq_cst);
          futex_wake(slot.wake, 1);
        }
      }
      // Passes of one run follow each other closely: watch for the next one
      // for a moment before going to sleep.
      if (spin_until(news, crowded_)) continue;
      const uint32_t seen = published_.load(std::memory_order_seq_cst);
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      const bool slept = !news();
      if (slept) futex_wait(published_, seen);
      // The caller wakes one sleeper, each woken one the next: waking them
      // all at once kept the caller in the kernel for longer than many a
      // pass takes.
      if (sleepers_.fetch_sub(1, std::memory_order_seq_cst) > 1 && slept) futex_wake(published_, 1);
    }
  }

  // Runs the ranges of the thread's own stripe, which it found in its
  // caches after the last pass of the same shape, then takes from the back
  // of every stripe whose front has not moved for a while (its thread is
  // late, asleep, preempted or on a long range) until all are taken: taking
  // them at once, threads took the ranges of others that were only a moment
  // late, whose lines then moved to their caches and back. A worker stops
  // early when the pool stops; its caller then runs what is left. An
  // exception stops the pass: it is kept for the caller and no range starts
  // any more.
  void work(Slot& slot, uint32_t index, bool worker) noexcept {
    const uint32_t stripes = slot.stripes;
    try {
      const uint32_t own = index % stripes;
      for (uint64_t k; slot.stripe[own].take(first_of(slot, own), length_of(slot, own), false, k);) {
        if (worker && stopping_.load(std::memory_order_relaxed)) return;
        run_range(slot, k);
      }
      struct Watch {
        uint64_t front;
        std::chrono::steady_clock::time_point since;
      } watch[kMaxStripes];
      auto now = std::chrono::steady_clock::now();
      const auto start = now;
      for (uint32_t s = 0; s < stripes; ++s) watch[s] = {slot.stripe[s].taken.load(std::memory_order_relaxed) & 0xffffffffu, now};
      for (bool left = true; left;) {
        left = false;
        now = std::chrono::steady_clock::now();
        for (uint32_t s = 0; s < stripes; ++s) {
          const uint64_t taken = slot.stripe[s].taken.load(std::memory_order_relaxed);
          const uint64_t front = taken & 0xffffffffu, length = length_of(slot, s);
          if (front + (taken >> 32) >= length) continue;
          left = true;
          if (front != watch[s].front) {
            watch[s] = {front, now};
          } else if (now - watch[s].since >= kPatience) {
            if (worker && stopping_.load(std::memory_order_relaxed)) return;
            if (uint64_t k; slot.stripe[s].take(first_of(slot, s), length, true, k)) run_range(slot, k);
          }
        }
        __builtin_ia32_pause();
        if (crowded_ && left && now - start >= kCrowdedSpin) sched_yield();
      }
    } catch (...) {
      fail(slot);
    }
  }

  static uint64_t first_of(const Slot& slot, uint32_t s) { return slot.chunks * s / slot.stripes; }
  static uint64_t length_of(const Slot& slot, uint32_t s) { return first_of(slot, s + 1) - first_of(slot, s); }
  static void run_range(Slot& slot, uint64_t k) {
    slot.chunk(slot.context, k, range_begin(slot.n, slot.chunks, k), range_begin(slot.n, slot.chunks, k + 1));
  }

  // Keeps the first exception of a pass for its caller; no range starts
  // any more.
  static void fail(Slot& slot) noexcept {
    if (!slot.failed.exchange(true, std::memory_order_relaxed)) slot.error = std::current_exception();
    for (uint32_t s = 0; s < slot.stripes; ++s)
      slot.stripe[s].taken.store(slot.chunks, std::memory_order_relaxed);
  }

  // The first range of stripe 0 is the caller's, run before any claim.
  static void reset_stripes(Slot& slot, uint32_t count) noexcept {
    for (uint32_t s = 0; s < count; ++s) slot.stripe[s].taken.store(s == 0 ? 1 : 0, std::memory_order_relaxed);
  }

  // Wakes one sleeping worker, which wakes the next, when some sleep. The
  // count is read by a sequentially consistent read-modify-write: either it
  // sees a worker that counted itself, or that worker's own count reads
  // after it and so sees the pass opened before it in its last look at the
  // slots.
  void wake_sleepers() noexcept {
    if (sleepers_.fetch_add(0, std::memory_order_seq_cst) != 0) {
      published_.fetch_add(1, std::memory_order_relaxed);
      futex_wake(published_, 1);
    }
  }

  // A free slot for the calling thread's pass, or nullptr when all are taken.
  Slot* claim() noexcept {
    for (Slot& slot : slots_)
      if (!slot.owned.load(std::memory_order_relaxed) && !slot.owned.exchange(true, std::memory_order_acquire))
        return &slot;
    return nullptr;
  }

  void set_inside(bool inside) const {
    // Keys below 32 live in the thread's own record, so this allocates
    // nothing; should it fail, nested passes still finish, only not inline.
    if (key_valid_) pthread_setspecific(key_, inside ? this : nullptr);
  }

  // At exit the workers finish the range they are on and end, and are
  // joined, so that nothing of theirs is left when the process ends. Passes
  // still running on other host threads finish on those threads.
  static void stop_at_exit() {
    Pool* pool = instance();
    if (pool == nullptr) return;
    std::lock_guard lock(pool->start_mutex_);
    pool->stopping_.store(true, std::memory_order_seq_cst);
    pool->published_.fetch_add(1, std::memory_order_seq_cst);  // sleepers see the change
    futex_wake(pool->published_, INT_MAX);
    const pthread_t self = pthread_self();
    for (std::size_t i = 0; i < (pool->joined_ ? 0 : pool->workers_); ++i)
      if (!pthread_equal(pool->threads_handle_[i], self)) pthread_join(pool->threads_handle_[i], nullptr);
    pool->joined_ = true;
  }

  // A fork keeps only the forking thread: the child starts a pool of its own
  // on its first pass, with no pass open and no worker to join.
  static void before_fork() {
    if (Pool* pool = instance()) pool->start_mutex_.lock();
  }
  static void after_fork_in_parent() {
    if (Pool* pool = instance()) pool->start_mutex_.unlock();
  }
  static void after_fork_in_child() {
    Pool* pool = instance();
    if (pool == nullptr) return;
    pool->start_mutex_.unlock();
    for (Slot& slot : pool->slots_) {
      reset_stripes(slot, kMaxStripes);
      slot.state.store(0, std::memory_order_relaxed);
      slot.owned.store(false, std::memory_order_relaxed);
      slot.waiting.store(0, std::memory_order_relaxed);
    }
    pool->sleepers_.store(0, std::memory_order_relaxed);
    for (std::size_t w = 0; w < pool->workers_; ++w) pool->presence_[w].slot.store(0, std::memory_order_relaxed);
    pool->workers_ = 0;
    pool->joined_ = false;
    pool->started_.store(false, std::memory_order_relaxed);
  }

  std::size_t threads_ = 1;
  bool crowded_ = false;  // more threads than processors
  pthread_key_t key_{};
  bool key_valid_ = false;

  // Set once, with start_mutex_ held, before started_:
  std::mutex start_mutex_;
  std::atomic<bool> started_{false};
  std::size_t workers_ = 0;
  pthread_t* threads_handle_ = nullptr;
  Presence* presence_ = nullptr;  // one per worker
  bool joined_ = false;
  std::atomic<bool> stopping_{false};

  // Counts the passes opened; idle workers watch it and sleep on it.
  alignas(kApart) std::atomic<uint32_t> published_{0};
  alignas(kApart) std::atomic<uint32_t> sleepers_{0};
  Slot slots_[kSlots];
};

}  // namespace

void run_pass(uint64_t n, uint64_t chunks, ChunkFn chunk, void* context) {
  Pool* pool = Pool::instance();
  if (pool == nullptr) {
    for (uint64_t k = 0; k < chunks; ++k) chunk(context, k, range_begin(n, chunks, k), range_begin(n, chunks, k + 1));
    return;
  }
  if (pool->inside_pass()) return pool->run_inline(n, chunks, chunk, context);
  pool->run(n, chunks, chunk, context);
}

uint64_t for_chunks(uint64_t n) {
  const uint64_t most = std::max(kChunksPerThread * pool_threads(), n / kLongestChunk);
  return std::clamp<uint64_t>(n / kMinChunk, 1, most);
}

uint64_t list_blocks(uint64_t size) {
  if (size / 2 < kInlineBelow) return 1;
  return floor_pow2(for_chunks(size / 2));
}

uint64_t reduce_chunks(uint64_t n) { return std::min(kMaxReduceChunks, floor_pow2(n / kMinChunk)); }

}  // namespace fenn::runtime::pool_detail

namespace fenn::runtime {

std::size_t pool_threads() {
  pool_detail::Pool* pool = pool_detail::Pool::instance();
  return pool == nullptr ? 1 : pool->participants();
}

}  // namespace fenn::runtime
