# Helpers shared by every folder's CMakeLists.txt.

# qvx_add_tests(<name> LIBS <libs...> [ENVIRONMENT <VAR=value...>]): one
# GoogleTest binary from the folder's tests/*_test.cpp, each test case
# registered with ctest (with the extra environment, if any). The desktop
# program's tests (those over qvxuitest) get a main that fails a test on a
# toolkit assertion.
function(qvx_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT" ${ARGN})
  set(_main GTest::gtest_main)
  if(qvxuitest IN_LIST ARG_LIBS)
    set(_main qvxtest_main)
  endif()
  _qvx_add_test_binary(${name} "*_test.cpp" "${_main}" "${ARG_LIBS}" "${ARG_ENVIRONMENT}")
endfunction()

# qvx_add_window_tests(<name> LIBS <libs...> [ENVIRONMENT <VAR=value...>]):
# the same for the folder's tests/*_wintest.cpp, which create real windows.
# Their main (qvxuitest_main) starts wxWidgets on $DISPLAY, or on a private
# Xvfb when there is none; listing the tests needs no display.
# PRIVATE_DISPLAY <regex>: the tests whose names match get a display of
# their own (an empty DISPLAY makes the test main start a private Xvfb):
# those that type through the X server need its keyboard focus, which tests
# sharing one display take from each other.
function(qvx_add_window_tests name)
  cmake_parse_arguments(ARG "" "PRIVATE_DISPLAY" "LIBS;ENVIRONMENT" ${ARGN})
  _qvx_add_test_binary(${name} "*_wintest.cpp" "qvxuitest_main" "${ARG_LIBS}"
    "NO_AT_BRIDGE=1;GDK_BACKEND=x11;${QVX_WINDOW_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}" "${ARG_PRIVATE_DISPLAY}")
endfunction()

function(_qvx_add_test_binary name pattern main libs environment)
  set(_private_display "${ARGV5}")
  if(NOT QVX_TESTS)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${pattern})
  if(NOT _srcs)
    return()
  endif()
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_helper.cpp)
  add_executable(${name} ${_srcs} ${_helpers})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest ${main} GTest::gmock)
  target_compile_definitions(${name} PRIVATE QVX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  qvx_test_environment(${name} "${environment}" "${_private_display}")
endfunction()

# qvx_test_environment(<name> <VAR=value...>): the environment of every
# test discovered in the test binary <name>, beside the time zone and the
# locale all tests run in. The environment is set once the discovered
# tests exist: passed through discovery, a list value would be split into
# its first element only.
function(qvx_test_environment name environment)
  set(_env "TZ=Europe/Warsaw;LC_ALL=C.UTF-8" ${environment})
  list(FILTER _env EXCLUDE REGEX "^$")
  set(_env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${_env_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${_env}\")\n"
    "endif()\n")
  # An optional third argument: the tests (a name regex) that get a display
  # of their own.
  if(ARGV2)
    file(APPEND ${_env_file}
      "foreach(_test IN LISTS ${name}_TESTS)\n"
      "  if(_test MATCHES \"${ARGV2}\")\n"
      "    set_tests_properties(\${_test} PROPERTIES ENVIRONMENT \"${_env};DISPLAY=\")\n"
      "  endif()\n"
      "endforeach()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_env_file})
endfunction()

# qvx_add_fuzzers(LIBS <libs...>): one libFuzzer target per fuzz/*_fuzz.cpp.
# Each runs over its corpus fuzz/corpus/<name>/ for a bounded time as a ctest.
function(qvx_add_fuzzers)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT QVX_FUZZ)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(_src ${_srcs})
    get_filename_component(_name ${_src} NAME_WE)
    add_executable(${_name} ${_src})
    target_link_libraries(${_name} PRIVATE ${ARG_LIBS})
    target_link_options(${_name} PRIVATE -fsanitize=fuzzer)
    set(_corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${_name})
    set(_work ${CMAKE_CURRENT_BINARY_DIR}/corpus-${_name})
    if(NOT DEFINED QVX_FUZZ_SECONDS)
      set(QVX_FUZZ_SECONDS 10)
    endif()
    # The saved corpus is replayed first (a crash found once stays found), then
    # the target fuzzes briefly into a scratch corpus that is not committed.
    add_test(NAME fuzz.${_name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
        ${CMAKE_SOURCE_DIR}/cmake/run-fuzzer.sh $<TARGET_FILE:${_name}> ${_corpus} ${_work} ${QVX_FUZZ_SECONDS})
  endforeach()
endfunction()

# qvx_server_beside(<target>): the server library and the boot loader
# library it loads from its own folder, beside the target's program, where
# the program looks for them first (links to the built ones).
function(qvx_server_beside target)
  add_dependencies(${target} qvx700s bsl430)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:qvx700s>
      $<TARGET_FILE_DIR:${target}>/libqvx700s.so
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:bsl430>
      $<TARGET_FILE_DIR:${target}>/libbsl430.so)
endfunction()
