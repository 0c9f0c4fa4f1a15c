# Build rules of the vendor stand-ins, the simulated libraries each plug-in
# loads from its own folder. A stand-in folder under platform/vendor/ includes
# this file first:
#
#   include(${CMAKE_SOURCE_DIR}/platform/vendor/common/QuorlVendorStandin.cmake)
#   quorl_add_scripted_standin(NAME RF668_DLL PLUGIN cardreader_rf
#     SOURCES rf668_dll.cpp RF668_DLL.h EXPORTS exports.map)
#
# Code that includes a stand-in's header links its <name>_headers target.
include_guard(GLOBAL)

# quorl_add_vendor_standin(NAME name PLUGIN plugin SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir])
# lib<name>.so beside its plug-in in <build>/bin/plugins/<plugin>/ (or OUTPUT_DIRECTORY),
# finding its own libraries beside itself and the rig's library (libquorlRig.so) in bin/,
# by paths relative to its folder as the plug-in finds libjx.so.
function(quorl_add_vendor_standin)
  cmake_parse_arguments(V "" "NAME;PLUGIN;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT V_OUTPUT_DIRECTORY)
    set(V_OUTPUT_DIRECTORY ${QUORL_BIN_DIR}/plugins/${V_PLUGIN})
  endif()
  file(RELATIVE_PATH to_bin ${V_OUTPUT_DIRECTORY} ${QUORL_BIN_DIR})
  add_library(${V_NAME} SHARED ${V_SOURCES})
  target_link_libraries(${V_NAME} PRIVATE Threads::Threads ${V_LIBS})
  set_target_properties(${V_NAME} PROPERTIES
    AUTOMOC OFF
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN;\$ORIGIN/${to_bin}"
    LIBRARY_OUTPUT_DIRECTORY ${V_OUTPUT_DIRECTORY})
endfunction()

# quorl_add_scripted_standin(NAME name PLUGIN plugin SOURCES ... [EXPORTS version script] [LIBS ...])
# A vendor stand-in beside its plug-in, built on the shared stand-in support
# (the rig's trace, handles, failure switches and reader contents) with hidden
# visibility, and <name>_headers, the interface target of its folder's headers.
# EXPORTS limits the exports to the vendor's entry points; without it, the
# names marked for export are exported.
function(quorl_add_scripted_standin)
  cmake_parse_arguments(S "" "NAME;PLUGIN;EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${S_NAME}_headers INTERFACE)
  target_include_directories(${S_NAME}_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  quorl_add_vendor_standin(NAME ${S_NAME} PLUGIN ${S_PLUGIN} SOURCES ${S_SOURCES}
    LIBS quorl_vendor_standin ${S_LIBS})
  target_link_libraries(${S_NAME} PUBLIC ${S_NAME}_headers)
  set_target_properties(${S_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(S_EXPORTS)
    get_filename_component(exports ${S_EXPORTS} ABSOLUTE)
    target_link_options(${S_NAME} PRIVATE -Wl,--version-script=${exports})
    set_target_properties(${S_NAME} PROPERTIES LINK_DEPENDS ${exports})
  endif()
endfunction()
