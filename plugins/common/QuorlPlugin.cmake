# Build rules of the reader plug-ins and their vendor stand-ins. Every plug-in
# folder includes this file first:
#
#   include(${CMAKE_SOURCE_DIR}/plugins/common/QuorlPlugin.cmake)
#   quorl_add_plugin(NAME cardreader_rf
#     SOURCES exports.cpp cardreader_rf_impl.cpp cardreader_rf_impl.h
#     EXPORTS ${CMAKE_CURRENT_SOURCE_DIR}/cardreader_rf.map
#     VENDOR RF668_DLL)
#
# Its vendor stand-in is built under platform/vendor/ (QuorlVendorStandin.cmake).
include_guard(GLOBAL)

# quorl_add_plugin(NAME name SOURCES ... EXPORTS <version script> [LIBS ...]
#                  [VENDOR stand-in targets ...] [OUTPUT_DIRECTORY dir])
# lib<name>.so in <build>/bin/plugins/<name>/ (or OUTPUT_DIRECTORY): hidden
# visibility, only the names of the version script exported, its own symbols
# bound to itself (-Bsymbolic), linked with the skeleton and libjx.so. Its run
# path holds only $ORIGIN (its vendor libraries) and the way from there to
# bin/ (libjx.so), also in the build tree, so that a copied program folder
# works and a plug-in folder without its vendor library does not load.
# VENDOR stand-ins are built with it.
function(quorl_add_plugin)
  cmake_parse_arguments(P "" "NAME;EXPORTS;OUTPUT_DIRECTORY" "SOURCES;LIBS;VENDOR" ${ARGN})
  if(NOT P_EXPORTS)
    message(FATAL_ERROR "quorl_add_plugin(${P_NAME}): EXPORTS <version script> is required")
  endif()
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${QUORL_BIN_DIR}/plugins/${P_NAME})
  endif()
  file(RELATIVE_PATH to_bin ${P_OUTPUT_DIRECTORY} ${QUORL_BIN_DIR})
  add_library(${P_NAME} SHARED ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE quorl_plugin_common ${P_LIBS})
  target_link_options(${P_NAME} PRIVATE
    -Wl,--version-script=${P_EXPORTS}
    -Wl,-Bsymbolic
    -Wl,--exclude-libs,ALL)
  set_target_properties(${P_NAME} PROPERTIES
    AUTOMOC OFF
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${P_EXPORTS}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN;\$ORIGIN/${to_bin}"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
  if(P_VENDOR)
    add_dependencies(${P_NAME} ${P_VENDOR})
  endif()
endfunction()
