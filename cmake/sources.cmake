# The sources of each subsystem, one list per subsystem, alphabetical (so by
# folder), relative to the repository root. A new source file goes into its
# subsystem's list; the library and the fuzz targets compile the same lists
# (cmake/subsystems.cmake).

# The process builder, the quantum-code model and its encodings.
set(PLIM_LIBPLIM_SOURCES
  libplim/src/c_wrapper/dump.cpp
  libplim/src/c_wrapper/features.cpp
  libplim/src/c_wrapper/objects.cpp
  libplim/src/c_wrapper/plim_error_message.cpp
  libplim/src/c_wrapper/process_flow.cpp
  libplim/src/c_wrapper/process_functions.cpp
  libplim/src/c_wrapper/serialization.cpp
  libplim/src/code_block.cpp
  libplim/src/encoding/bin_metrics.cpp
  libplim/src/encoding/bin_primitives.cpp
  libplim/src/encoding/bin_quantum_code_reader.cpp
  libplim/src/encoding/bin_quantum_code_writer.cpp
  libplim/src/encoding/bin_result.cpp
  libplim/src/encoding/json_code_values.cpp
  libplim/src/encoding/json_double.cpp
  libplim/src/encoding/json_instruction.cpp
  libplim/src/encoding/json_metrics.cpp
  libplim/src/encoding/json_quantum_code.cpp
  libplim/src/encoding/json_reader.cpp
  libplim/src/encoding/json_result.cpp
  libplim/src/encoding/json_writer.cpp
  libplim/src/encoding/utf8.cpp
  libplim/src/gate_inverse.cpp
  libplim/src/plim_error_table.cpp
  libplim/src/process.cpp)

# The execution engine, the dense and sparse simulators and what they run on.
set(PLIM_FENN_SOURCES
  fenn/src/bitwise/pown.cpp
  fenn/src/c_wrapper/fenn_error_message.cpp
  fenn/src/c_wrapper/fenn_run_functions.cpp
  fenn/src/dense/amplitude_list.cpp
  fenn/src/dense/block_gates.cpp
  fenn/src/dense/dense_dump.cpp
  fenn/src/dense/dense_gates.cpp
  fenn/src/dense/dense_kernels.cpp
  fenn/src/dense/dense_measurement.cpp
  fenn/src/dense/dense_pown.cpp
  fenn/src/dense/dense_simulator.cpp
  fenn/src/dense/engine_dense.cpp
  fenn/src/dense/gate_queue.cpp
  fenn/src/math/magnitude.cpp
  fenn/src/quantum_execution/fenn_error.cpp
  fenn/src/quantum_execution/map_qubits.cpp
  fenn/src/runtime/cache_sizes.cpp
  fenn/src/runtime/chacha.cpp
  fenn/src/runtime/first_line.cpp
  fenn/src/runtime/kernel_path.cpp
  fenn/src/runtime/memory_budget.cpp
  fenn/src/runtime/pool_size.cpp
  fenn/src/runtime/thread_rng.cpp
  fenn/src/runtime/worker_pool.cpp
  fenn/src/sampling/sample_outcome.cpp
  fenn/src/sparse/sparse_gates.cpp
  fenn/src/sparse/sparse_simulator.cpp
  fenn/src/sparse/word_arena.cpp)

# The engine bound to the closed simulation library.
set(PLIM_EXTERNAL_BACKEND_SOURCES
  external_backend/src/c_wrapper/tessor_nivra_run_functions.cpp
  external_backend/src/lib/engine_external.cpp
  external_backend/src/lib/external_backend.cpp
  external_backend/src/lib/position_array.cpp)
