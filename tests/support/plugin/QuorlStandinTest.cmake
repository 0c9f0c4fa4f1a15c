# The test of a plug-in over its vendor stand-in, in the plug-in's folder under
# tests/plugins/:
#
#   include(${CMAKE_SOURCE_DIR}/tests/support/plugin/QuorlStandinTest.cmake)
#   quorl_add_standin_plugin_test(PLUGIN cardreader_rf VENDOR RF668_DLL STUB rf668_without_power_off)
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/platform/vendor/common/QuorlVendorStandin.cmake)

# quorl_add_standin_plugin_test(PLUGIN plugin VENDOR stand-in target STUB name [LIBS ...])
# tst_<plugin> from tst_<plugin>.cpp, with the stand-in's headers and the
# plug-in API, its own call trace file (QUORL_TRACE) and QUORL_TEST_BIN_DIR;
# and lib<STUB>.so from <STUB>.cpp in <tests>/stubs, a stand-in that lacks
# something, built against the same headers.
function(quorl_add_standin_plugin_test)
  cmake_parse_arguments(S "" "PLUGIN;VENDOR;STUB" "LIBS" ${ARGN})
  quorl_add_vendor_standin(NAME ${S_STUB} PLUGIN ${S_PLUGIN}
    SOURCES ${S_STUB}.cpp
    OUTPUT_DIRECTORY ${QUORL_TEST_BIN_DIR}/stubs)
  target_link_libraries(${S_STUB} PRIVATE ${S_VENDOR}_headers)

  set(test tst_${S_PLUGIN})
  quorl_add_qtest(NAME ${test}
    SOURCES ${test}.cpp
    LIBS quorl_plugin_testsupport ${S_LIBS}
    ENVIRONMENT QUORL_TRACE=${CMAKE_CURRENT_BINARY_DIR}/${test}.trace)
  target_link_libraries(${test} PRIVATE ${S_VENDOR}_headers)
  target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/plugins/common)
  target_compile_definitions(${test} PRIVATE QUORL_TEST_BIN_DIR="${QUORL_TEST_BIN_DIR}")
  add_dependencies(${test} ${S_PLUGIN} ${S_VENDOR} ${S_STUB})
endfunction()
