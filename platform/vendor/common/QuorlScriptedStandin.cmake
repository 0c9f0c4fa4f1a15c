include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/plugins/common/QuorlPlugin.cmake)

# quorl_add_scripted_standin(NAME name PLUGIN plugin SOURCES ... [LIBS ...])
# A vendor stand-in beside its plug-in that exports only the names of the
# exports.map in its folder (the vendor's entry points and the simulation
# controls tests reach), traces its calls and lets tests force results.
function(quorl_add_scripted_standin)
  cmake_parse_arguments(S "" "NAME;PLUGIN" "SOURCES;LIBS" ${ARGN})
  quorl_add_vendor_standin(NAME ${S_NAME} PLUGIN ${S_PLUGIN} SOURCES ${S_SOURCES}
    LIBS quorl_vendor_standin ${S_LIBS})
  target_include_directories(${S_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${S_NAME} PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  set_target_properties(${S_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
endfunction()
