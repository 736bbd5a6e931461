# QUAVERMILL_SANITIZE: everything (the app, the libraries, the tests, the benchmarks) built under
# AddressSanitizer and UndefinedBehaviorSanitizer. Undefined behaviour stops the program at its
# first report, as a memory error does; a leak fails the test unless lsan.supp names the
# third-party library that holds it. The runtime is linked into every executable, so the libraries
# loaded later (Qt's plugins, GStreamer's) find it in place and need no LD_PRELOAD.
# float-cast-overflow is not part of GCC's "undefined": a duration or a time read from a file
# converts to an integer in many places.
set(QUAVERMILL_SANITIZERS address,undefined,float-cast-overflow)
add_compile_options(-fsanitize=${QUAVERMILL_SANITIZERS} -fno-sanitize-recover=undefined,float-cast-overflow
  -fno-omit-frame-pointer)
add_link_options(-fsanitize=${QUAVERMILL_SANITIZERS})

# Handed to every test by ctest, and from a test to the programs it starts (the app, helpers),
# which inherit its environment. Allocation stacks are unwound fully, so that the suppressions find
# the library functions they name (the system's libraries keep no frame pointers). The leak checker
# (GCC 12's and clang 14's alike) records a bogus thread-local block for a library loaded later
# that keeps thread-locals (libjpeg, under Qt's JPEG plugin) and crashes scanning it at exit; with
# __tls_get_addr left alone those blocks go unscanned, which can only add reports, never hide one.
set(QUAVERMILL_ASAN_OPTIONS detect_leaks=1 fast_unwind_on_malloc=0 intercept_tls_get_addr=0
  check_initialization_order=1 strict_init_order=1 detect_stack_use_after_return=1)

# quavermill_sanitize_environment(<variable> [WITHOUT_LEAK_CHECK]): the runtime's options as a test's
# environment. WITHOUT_LEAK_CHECK turns off the leak check and the full unwinding that serves only
# its suppressions (under Mesa's JIT it multiplies the run time by a hundred); every other check
# still holds.
function(quavermill_sanitize_environment variable)
  cmake_parse_arguments(S "WITHOUT_LEAK_CHECK" "" "" ${ARGN})
  set(asan ${QUAVERMILL_ASAN_OPTIONS})
  if(S_WITHOUT_LEAK_CHECK)
    list(TRANSFORM asan REPLACE "^detect_leaks=1$" "detect_leaks=0")
    list(REMOVE_ITEM asan fast_unwind_on_malloc=0)
  endif()
  list(JOIN asan ":" asan)
  set(${variable}
    "ASAN_OPTIONS=${asan}"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${QUAVERMILL_LSAN_SUPPRESSIONS}:print_suppressions=0"
    PARENT_SCOPE)
endfunction()
set(QUAVERMILL_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
quavermill_sanitize_environment(QUAVERMILL_SANITIZE_ENVIRONMENT)

# quavermill_sanitize_executables(<dir>): builds LeakCheckGLibQuarks.cpp into every executable of
# the folder and those below it, the app and the programs the tests start included.
function(quavermill_sanitize_executables dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LeakCheckGLibQuarks.cpp)
      target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    quavermill_sanitize_executables(${sub})
  endforeach()
endfunction()

# The instrumented code runs a few times slower.
set(QUAVERMILL_TEST_TIMEOUT_FACTOR 3)
