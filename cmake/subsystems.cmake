# One object library per subsystem, each compiled against include roots that
# show it only what it may include:
#   libplim           libplim
#   fenn              libplim, fenn
#   external_backend  libplim, fenn, external_backend/src and the closed
#                     library's header (external_backend/tz_nivra/tz_nivra.h)
# and include/ (the public C headers) for all. Every source includes by its
# path from the repository root ("libplim/src/model.hpp"); a subsystem's own
# root is a folder of the build tree holding links to its folders alone, and
# it sees the roots of the subsystems it builds on, so an include against the
# direction names no file and fails to compile.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)

# Makes <build>/include_roots/<target>/<path> a link to the repository's
# <path> for each path, and adds that root to the target and its dependents.
function(plim_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  file(REMOVE_RECURSE ${root})
  foreach(path ${ARGN})
    get_filename_component(folder ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# add_library(<target> OBJECT) over a list of paths from the repository root.
function(plim_subsystem target)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  add_library(${target} OBJECT ${sources})
endfunction()

plim_subsystem(libplim ${PLIM_LIBPLIM_SOURCES})
plim_include_root(libplim libplim)
target_include_directories(libplim PUBLIC ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(libplim PUBLIC PLIM_BUILDING_LIBRARY)
target_link_libraries(libplim PUBLIC Threads::Threads)

plim_subsystem(fenn ${PLIM_FENN_SOURCES})
plim_include_root(fenn fenn)
target_include_directories(fenn PUBLIC ${XXHASH_INCLUDE_DIR})
target_link_libraries(fenn PUBLIC libplim Boost::headers)

plim_subsystem(external_backend ${PLIM_EXTERNAL_BACKEND_SOURCES})
plim_include_root(external_backend external_backend/src external_backend/tz_nivra/tz_nivra.h)
target_link_libraries(external_backend PUBLIC fenn)

# The objects of all three, in the order of the layers, for the libraries
# made from them.
set(PLIM_SUBSYSTEM_OBJECTS
  $<TARGET_OBJECTS:libplim> $<TARGET_OBJECTS:fenn> $<TARGET_OBJECTS:external_backend>)

# What code that reaches into every layer (tests, benchmarks, fuzz targets)
# compiles against: the whole repository as one include root, with the
# subsystems' definitions and dependencies.
add_library(plim_internals INTERFACE)
target_include_directories(plim_internals INTERFACE
  ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${XXHASH_INCLUDE_DIR})
target_compile_definitions(plim_internals INTERFACE PLIM_BUILDING_LIBRARY)
target_link_libraries(plim_internals INTERFACE Boost::headers Threads::Threads)
