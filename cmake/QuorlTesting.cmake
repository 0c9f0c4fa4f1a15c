# quorl_add_qtest(NAME name SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [TIMEOUT s])
# One Qt Test executable under ctest. Test programs go to build/tests, never into
# build/bin, so that bin/ stays the installed program.
set(QUORL_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/lsan.supp)

function(quorl_add_qtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUORL_TEST_BIN_DIR})
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    QUORL_BIN_DIR="${QUORL_BIN_DIR}"
    QUORL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${QUORL_LSAN_SUPPRESSIONS}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENVIRONMENT}")
endfunction()

# quorl_add_service_test(NAME name SOURCES ... [LIBS ...] [NEEDS target ...] [ENVIRONMENT ...] [TIMEOUT s])
# A Qt Test of the running service: it links the page client and service process
# (quorl_test_support) and starts the built program, so the program, its companion
# and the stand-in camera library are built before it. NEEDS names the further
# built libraries or programs the test puts beside the service or runs.
function(quorl_add_service_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;NEEDS;ENVIRONMENT" ${ARGN})
  set(options)
  if(T_TIMEOUT)
    list(APPEND options TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_ENVIRONMENT)
    list(APPEND options ENVIRONMENT ${T_ENVIRONMENT})
  endif()
  quorl_add_qtest(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS quorl_test_support ${T_LIBS} ${options})
  add_dependencies(${T_NAME} quorl_socket serviceCompanion quorlDll ${T_NEEDS})
endfunction()
