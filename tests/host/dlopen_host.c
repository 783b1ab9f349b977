/* A host that loads the shared library by path at run time, the way a
 * language binding or a host without C++ of its own does (the C++ runtime
 * then comes with the library, and glibc allocates its thread-local storage
 * on each thread's first use instead of at thread start). It runs a 20-qubit
 * dense program through the library and checks the outcome. Options,
 * applied in this order:
 *   --one-cpu          pin itself to a single processor first, so that the
 *                      pool's workers are still running when the pass that
 *                      woke them has returned;
 *   --process-limit N  set RLIMIT_NPROC to N and, when running as root (whom
 *                      the limit does not bind), become user and group 65534;
 *   --address-space M  once the library is loaded, cap the address space at
 *                      what is mapped then plus M MiB;
 *   --cycles N         load, run and unload N times in a row instead of
 *                      loading and running once;
 *   --fork             after the first run, fork: the child runs once more
 *                      and ends with exit(), the parent waits for it and
 *                      runs again;
 *   --exit-during-run  run again and again while a second thread ends the
 *                      process with exit(0) in the middle of a run;
 *   --external-caps    instead of the dense program: one child per cap of
 *                      160, 200, 256 and 512 MiB loads the library, caps its
 *                      address space at what is mapped plus the cap, and
 *                      runs 21 Hadamard gates and a measurement on the
 *                      external back end from a fresh thread; every run must
 *                      end with a code, 0 or 8 when the memory ran out, and
 *                      at least one cap must be tight enough for the 8.
 *
 * Exit status: 0 when every run gave the expected outcome; 100 + code when a
 * run returned a nonzero code; 2 for a library that does not load; 3 for a
 * wrong outcome; 4 for bad arguments; 5 when a limit could not be set; 6
 * when a thread or a child process could not be started. It writes nothing
 * unless something failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <grp.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fenn.h"
#include "plim.h"
#include "tessor_nivra.h"

enum { kQubits = 20, kPattern = 0x5a3c7, kExternalQubits = 21 };

struct Library {
  void* handle;
  __typeof__(plim_process_new)* process_new;
  __typeof__(plim_process_delete)* process_delete;
  __typeof__(plim_process_allocate_qubit)* allocate_qubit;
  __typeof__(plim_process_apply_gate)* apply_gate;
  __typeof__(plim_process_measure)* measure;
  __typeof__(plim_process_prepare_for_execution)* prepare;
  __typeof__(plim_qubit_delete)* qubit_delete;
  __typeof__(plim_future_value)* future_value;
  __typeof__(plim_future_delete)* future_delete;
  __typeof__(fenn_run_and_set_result)* run_and_set_result;
  __typeof__(tessor_nivra_run_and_set_result)* run_external;
};

static int load(const char* path, struct Library* lib) {
  lib->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib->handle == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 0;
  }
#define BIND(field, name)                                       \
  if ((*(void**)&lib->field = dlsym(lib->handle, #name)) == NULL) { \
    fprintf(stderr, "dlsym: %s\n", #name);                      \
    return 0;                                                   \
  }
  BIND(process_new, plim_process_new)
  BIND(process_delete, plim_process_delete)
  BIND(allocate_qubit, plim_process_allocate_qubit)
  BIND(apply_gate, plim_process_apply_gate)
  BIND(measure, plim_process_measure)
  BIND(prepare, plim_process_prepare_for_execution)
  BIND(qubit_delete, plim_qubit_delete)
  BIND(future_value, plim_future_value)
  BIND(future_delete, plim_future_delete)
  BIND(run_and_set_result, fenn_run_and_set_result)
  BIND(run_external, tessor_nivra_run_and_set_result)
#undef BIND
  return 1;
}

/* Hadamard twice on every qubit (back to |0...0>, every pass on the pool),
 * then X on the bits of kPattern, then one measurement of all qubits, most
 * significant first: the outcome is kPattern. Returns the exit status. */
static int run(const struct Library* lib) {
  Process* process = NULL;
  Qubit* qubits[kQubits];
  Future* future = NULL;
  int64_t value = -1;
  if (lib->process_new(7, &process) != 0) return 3;
  for (int i = 0; i < kQubits; ++i) lib->allocate_qubit(process, false, &qubits[i]);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kQubits; ++i) lib->apply_gate(process, PLIM_GATE_HADAMARD, 0.0, qubits[i]);
  for (int i = 0; i < kQubits; ++i)
    if ((kPattern >> i) & 1) lib->apply_gate(process, PLIM_GATE_PAULI_X, 0.0, qubits[i]);
  Qubit* most_significant_first[kQubits];
  for (int i = 0; i < kQubits; ++i) most_significant_first[i] = qubits[kQubits - 1 - i];
  lib->measure(process, most_significant_first, kQubits, &future);
  lib->prepare(process);
  const int code = lib->run_and_set_result(process, FENN_SIM_DENSE);
  if (code == 0) lib->future_value(future, &value);
  for (int i = 0; i < kQubits; ++i) lib->qubit_delete(qubits[i]);
  lib->future_delete(future);
  lib->process_delete(process);
  if (code != 0) return 100 + code;
  if (value != kPattern) {
    fprintf(stderr, "measured %lld, expected %d\n", (long long)value, kPattern);
    return 3;
  }
  return 0;
}

/* The child of a fork starts a pool of its own; its exit() must end it. */
static int run_in_child_then_here(const struct Library* lib) {
  fflush(NULL);
  const pid_t child = fork();
  if (child < 0) return 6;
  if (child == 0) exit(run(lib));
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    fprintf(stderr, "the child of fork did not exit\n");
    return 3;
  }
  if (WEXITSTATUS(status) != 0) return WEXITSTATUS(status);
  return run(lib);
}

static volatile int runs_done;

/* Lets the main thread finish one run, then ends the process from this
 * thread a moment into the next one. */
static void* exit_soon(void* unused) {
  (void)unused;
  while (__atomic_load_n(&runs_done, __ATOMIC_ACQUIRE) == 0) sched_yield();
  const struct timespec pause = {0, 2 * 1000 * 1000};
  nanosleep(&pause, NULL);
  exit(0);
  return NULL;
}

static int run_until_exit(const struct Library* lib) {
  pthread_t thread;
  if (pthread_create(&thread, NULL, exit_soon, NULL) != 0) return 6;
  for (;;) {
    const int status = run(lib);
    if (status != 0) _exit(status);
    __atomic_store_n(&runs_done, 1, __ATOMIC_RELEASE);
  }
}

static void pin_to_one_cpu(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) {
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      sched_setaffinity(0, sizeof set, &set);
      return;
    }
  }
}

static int limit_processes(long count) {
  const struct rlimit limit = {(rlim_t)count, (rlim_t)count};
  if (setrlimit(RLIMIT_NPROC, &limit) != 0) return 0;
  if (getuid() == 0 && (setgroups(0, NULL) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
    return 0;
  return 1;
}

static int cap_address_space(long extra_mib) {
  unsigned long long mapped_kib = 0;
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return 0;
  char line[256];
  while (fgets(line, sizeof line, status))
    if (strncmp(line, "VmSize:", 7) == 0) mapped_kib = strtoull(line + 7, NULL, 10);
  fclose(status);
  const rlim_t bytes = (rlim_t)mapped_kib * 1024 + (rlim_t)extra_mib * 1024 * 1024;
  const struct rlimit limit = {bytes, bytes};
  return mapped_kib != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

/* Hadamard on every qubit and a measurement of the first, on the external
 * back end; nothing is deleted, the child that runs it exits. Returns the
 * run's code. */
static void* run_external(void* library) {
  const struct Library* lib = library;
  Process* process = NULL;
  Qubit* qubits[kExternalQubits];
  Future* future = NULL;
  lib->process_new(1, &process);
  for (int i = 0; i < kExternalQubits; ++i) lib->allocate_qubit(process, false, &qubits[i]);
  for (int i = 0; i < kExternalQubits; ++i)
    lib->apply_gate(process, PLIM_GATE_HADAMARD, 0.0, qubits[i]);
  lib->measure(process, qubits, 1, &future);
  lib->prepare(process);
  return (void*)(long)lib->run_external(process);
}

/* The child of one cap: its exit status as main's. */
static int run_external_under_cap(const char* path, long cap_mib) {
  struct Library lib;
  if (!load(path, &lib)) return 2;
  if (!cap_address_space(cap_mib)) return 5;
  pthread_t thread;
  void* code = NULL;
  if (pthread_create(&thread, NULL, run_external, &lib) != 0) return 6;
  pthread_join(thread, &code);
  return code == NULL ? 0 : 100 + (int)(long)code;
}

/* The library is loaded in the children alone, each under its own cap. */
static int run_external_under_caps(const char* path) {
  static const long caps_mib[] = {160, 200, 256, 512};
  enum { kCaps = sizeof caps_mib / sizeof caps_mib[0] };
  int statuses[kCaps];
  int exhausted = 0, failed = 0;
  for (int i = 0; i < kCaps; ++i) {
    fflush(NULL);
    const pid_t child = fork();
    if (child < 0) return 6;
    if (child == 0) _exit(run_external_under_cap(path, caps_mib[i]));
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 6;
    statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    if (statuses[i] == 100 + FENN_UNDEFINED_ERROR) ++exhausted;
    else if (statuses[i] != 0) ++failed;
  }
  if (failed == 0 && exhausted != 0) return 0;
  for (int i = 0; i < kCaps; ++i)
    fprintf(stderr, "cap +%ld MiB: %s %d\n", caps_mib[i],
            statuses[i] < 0 ? "signal" : "exit status", abs(statuses[i]));
  if (failed != 0) fprintf(stderr, "%d runs ended otherwise than with 0 or 8\n", failed);
  else fprintf(stderr, "no cap was tight enough to exhaust the memory\n");
  return 3;
}

int main(int argc, char** argv) {
  if (argc < 2) return 4;
  int one_cpu = 0, cycles = 0, fork_after_run = 0, exit_during_run = 0, external_caps = 0;
  long process_limit = 0, address_space_mib = 0;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--one-cpu") == 0) {
      one_cpu = 1;
    } else if (strcmp(argv[i], "--fork") == 0) {
      fork_after_run = 1;
    } else if (strcmp(argv[i], "--exit-during-run") == 0) {
      exit_during_run = 1;
    } else if (strcmp(argv[i], "--external-caps") == 0) {
      external_caps = 1;
    } else if (strcmp(argv[i], "--cycles") == 0 && i + 1 < argc) {
      cycles = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--process-limit") == 0 && i + 1 < argc) {
      process_limit = atol(argv[++i]);
    } else if (strcmp(argv[i], "--address-space") == 0 && i + 1 < argc) {
      address_space_mib = atol(argv[++i]);
    } else {
      return 4;
    }
  }
  if (one_cpu) pin_to_one_cpu();
  if (process_limit > 0 && !limit_processes(process_limit)) return 5;
  if (external_caps) return run_external_under_caps(argv[1]);
  struct Library lib;
  if (exit_during_run) {
    if (!load(argv[1], &lib)) return 2;
    return run_until_exit(&lib);
  }
  if (fork_after_run) {
    if (!load(argv[1], &lib)) return 2;
    const int status = run(&lib);
    return status != 0 ? status : run_in_child_then_here(&lib);
  }
  if (cycles == 0) {  /* load and run once; the library stays until exit */
    if (!load(argv[1], &lib)) return 2;
    if (address_space_mib > 0 && !cap_address_space(address_space_mib)) return 5;
    return run(&lib);
  }
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (!load(argv[1], &lib)) return 2;
    const int status = run(&lib);
    if (status != 0) return status;
    if (dlclose(lib.handle) != 0) {
      fprintf(stderr, "dlclose: %s\n", dlerror());
      return 2;
    }
  }
  return 0;
}
