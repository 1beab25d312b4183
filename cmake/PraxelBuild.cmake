# Shared build settings and helper functions for every target of the tree.

option(PRAXEL_BUILD_TESTS "Build the unit and integration tests" ON)
option(PRAXEL_BUILD_BENCHMARKS "Build the benchmarks under bench/" ON)
option(PRAXEL_UNITY "Unity-build the larger targets" ON)
set(PRAXEL_LV2_URI_BASE "urn:praxel:lv2" CACHE STRING "URI base under which LV2 plug-in and GUI URIs are formed")

# ccache when present. Precompiled headers need the sloppiness settings below.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_launcher ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# AddressSanitizer and UndefinedBehaviorSanitizer over the whole tree (libraries, program,
# plug-ins, tests). Use a build folder of its own; README.md has the command that runs the
# suite under it.
option(PRAXEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PRAXEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer over the whole tree, for the code that GUI and worker threads
# share (progress records, meters, import status). It cannot be combined with
# the option above; use a build folder of its own (README.md).
option(PRAXEL_TSAN "Build with ThreadSanitizer" OFF)
if(PRAXEL_TSAN)
  if(PRAXEL_SANITIZE)
    message(FATAL_ERROR "PRAXEL_TSAN and PRAXEL_SANITIZE cannot be used in one build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Keep debug info small: line tables are enough for backtraces.
string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-g" "-g1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")

# Our shared libraries call their own functions (and fill their vtables with them)
# without symbol lookups: the program's start binds a quarter fewer symbols.
# Nothing outside a library replaces its functions. (Plug-ins are modules and
# keep the default.)
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Where plug-ins land in the build tree: hosts and tests point their search paths here.
set(PRAXEL_LADSPA_DIR ${CMAKE_BINARY_DIR}/plugins/ladspa)
set(PRAXEL_LV2_DIR    ${CMAKE_BINARY_DIR}/plugins/lv2)
set(PRAXEL_VAMP_DIR   ${CMAKE_BINARY_DIR}/plugins/vamp)
set(CMAKE_BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(PRAXEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Every GUI test program runs on an X server of its own, started for it by
  # this launcher (see the file): one stuck program stalls nobody else.
  find_program(PRAXEL_XVFB Xvfb)
  if(NOT PRAXEL_XVFB)
    message(WARNING "Xvfb not found: the GUI tests cannot run (scripts/install-deps.sh installs it)")
  endif()
  add_executable(praxel_test_display ${CMAKE_CURRENT_LIST_DIR}/testing/private_display.cc)
  # Xlib: it waits for a window manager a run asks for to take the screen
  target_link_libraries(praxel_test_display PRIVATE X11)
  set_target_properties(praxel_test_display PROPERTIES
    OUTPUT_NAME praxel-test-display
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testing)
  set(PRAXEL_TEST_DISPLAY ${CMAKE_BINARY_DIR}/testing/praxel-test-display)
endif()

# How long one GUI test may take before it counts as hung, unless its program
# says otherwise: a hang costs a minute or two, not many. It leaves room for a
# test of fifteen seconds on an idle machine to take several times that on a
# busy one (a full parallel run shares every core with X servers and engine
# threads). Tests without a display keep the longer limit.
set(PRAXEL_GUI_TEST_TIMEOUT 90)
set(PRAXEL_TEST_TIMEOUT 300)

# Where PipeWire's JACK library is (what `pw-jack` runs a program with).
set(PRAXEL_PIPEWIRE_JACK_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pipewire-0.3/jack)

# praxel_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [GUI] [LABELS <labels...>]
#                  [ENV <VAR=value...>] [TIMEOUT <seconds>] [SCREEN <W>x<H>]
#                  [PIPEWIRE_JACK <gtest filter>] [OPENBOX <gtest filter>])
# Builds a GoogleTest executable and registers each of its tests with CTest.
# GUI tests run on a private X server each (praxel-test-display), for listing
# the tests as much as for running them; TIMEOUT is then how long one test may
# run before it counts as hung (its threads' backtraces are printed and it is
# killed). The tests PIPEWIRE_JACK names are registered once more, run on
# PipeWire's JACK library as `pw-jack` runs a program, as "<test>.PipeWire"
# (PRAXEL_TEST_SOUND_SERVER=PipeWire tells them: libs/velmor/tests/sound_server.h).
# The GUI tests OPENBOX names are registered once more as "<test>.Openbox", run
# with the openbox window manager on their display as on a user's desktop
# (PRAXEL_TEST_WINDOW_MANAGER, cmake/testing/private_display.cc); skipped where
# openbox is not installed.
function(praxel_add_gtest name)
  if(NOT PRAXEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "TIMEOUT;SCREEN;PIPEWIRE_JACK;OPENBOX" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels ${T_LABELS})
  set(launcher "")
  if(T_GUI)
    list(APPEND labels gui)
    # run directly under one shared display the programs still meet there: a
    # pointer query that names another program's vanishing window must not end
    # them (see the file)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/testing/x_error_filter.cc)
    target_link_libraries(${name} PRIVATE X11 ${CMAKE_DL_LIBS})
    target_link_options(${name} PRIVATE -Wl,--export-dynamic-symbol=XSetErrorHandler)
    add_dependencies(${name} praxel_test_display)
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT ${PRAXEL_GUI_TEST_TIMEOUT})
    endif()
    set(launcher ${PRAXEL_TEST_DISPLAY} --timeout ${T_TIMEOUT})
    if(T_SCREEN)
      # the size of the private display's screen (1280x1024 by default)
      list(APPEND launcher --screen ${T_SCREEN})
    endif()
    list(APPEND launcher --)
    # CTest's own limit is the backstop: above the launcher's, with room for
    # the server to start and for the backtraces of a hang
    math(EXPR T_TIMEOUT "${T_TIMEOUT} + 45")
  elseif(NOT T_TIMEOUT)
    set(T_TIMEOUT ${PRAXEL_TEST_TIMEOUT})
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    # `cmake -E env` takes any number of VAR=value settings
    list(APPEND launcher ${CMAKE_COMMAND} -E env ${T_ENV})
  endif()
  if(launcher)
    # what the program is run through, for discovery and for each test
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
  set(lists ${name}_TESTS)
  if(T_PIPEWIRE_JACK)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER ${T_PIPEWIRE_JACK}
      TEST_SUFFIX .PipeWire
      TEST_LIST ${name}_PIPEWIRE_TESTS
      PROPERTIES ${props} ENVIRONMENT PRAXEL_TEST_SOUND_SERVER=PipeWire
                 ENVIRONMENT_MODIFICATION LD_LIBRARY_PATH=path_list_prepend:${PRAXEL_PIPEWIRE_JACK_DIR})
    list(APPEND lists ${name}_PIPEWIRE_TESTS)
  endif()
  if(T_OPENBOX AND T_GUI)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER ${T_OPENBOX}
      TEST_SUFFIX .Openbox
      TEST_LIST ${name}_OPENBOX_TESTS
      PROPERTIES ${props} ENVIRONMENT PRAXEL_TEST_WINDOW_MANAGER=openbox SKIP_RETURN_CODE 77)
    list(APPEND lists ${name}_OPENBOX_TESTS)
  endif()
  if(labels)
    # gtest_discover_tests flattens its PROPERTIES, so a list of labels would
    # lose all but its first: they are set on the discovered tests afterwards,
    # from the lists the discoveries leave in ${name}_TESTS (and
    # ${name}_PIPEWIRE_TESTS, ${name}_OPENBOX_TESTS)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file} "")
    foreach(l IN LISTS lists)
      file(APPEND ${labels_file}
        "if(${l})\n"
        "  set_tests_properties(\${${l}} PROPERTIES LABELS \"${labels}\")\n"
        "endif()\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# Test programs that move the X server's own pointer and keyboard (XTest):
# linked with libXtst and built with HAVE_XTST where it is installed (their
# tests of it skip without). Targets that are not built are passed over.
function(praxel_test_uses_xtest)
  pkg_check_modules(PRAXEL_TEST_XTST IMPORTED_TARGET GLOBAL xtst x11)
  if(NOT TARGET PkgConfig::PRAXEL_TEST_XTST)
    return()
  endif()
  foreach(t ${ARGN})
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE PkgConfig::PRAXEL_TEST_XTST)
      target_compile_definitions(${t} PRIVATE HAVE_XTST=1)
    endif()
  endforeach()
endfunction()

# praxel_add_bench(<name> SOURCES <files...> [LIBS <targets...>])
# A Google Benchmark executable under bench/; never part of the test run.
function(praxel_add_bench name)
  if(NOT PRAXEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# praxel_gtkmm_pch(<target>): precompiled gtkmm headers for a target that uses them.
function(praxel_gtkmm_pch target)
  target_precompile_headers(${target} PRIVATE <gtkmm.h>)
endfunction()

# The GUI tests' launcher has tests of its own, with a small X client.
if(PRAXEL_BUILD_TESTS)
  add_executable(display_probe ${CMAKE_CURRENT_LIST_DIR}/testing/display_probe.c)
  target_link_libraries(display_probe PRIVATE X11)
  set_target_properties(display_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testing)
  praxel_add_gtest(private_display_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/testing/private_display_test.cc
    LABELS testing
    TIMEOUT 120)
  target_compile_definitions(private_display_tests PRIVATE
    PRAXEL_TEST_DISPLAY="${PRAXEL_TEST_DISPLAY}" DISPLAY_PROBE="$<TARGET_FILE:display_probe>")
  add_dependencies(private_display_tests praxel_test_display display_probe)
endif()
