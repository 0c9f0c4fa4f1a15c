include_guard(GLOBAL)

# quorl_add_vendor_standin(TARGET name PLUGIN plugin SOURCES ...)
# A simulated vendor library: plain C++, exporting only the names its exports.map
# lists, placed beside the plug-in that uses it.
function(quorl_add_vendor_standin)
  cmake_parse_arguments(S "" "TARGET;PLUGIN" "SOURCES" ${ARGN})
  add_library(${S_TARGET} SHARED ${S_SOURCES})
  target_include_directories(${S_TARGET} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${S_TARGET} PRIVATE quorl_vendor_standin)
  target_link_options(${S_TARGET} PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  set_target_properties(${S_TARGET} PROPERTIES
    AUTOMOC OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map
    LIBRARY_OUTPUT_DIRECTORY ${QUORL_BIN_DIR}/plugins/${S_PLUGIN})
endfunction()
