include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/plugins/common/QuorlPlugin.cmake)

# quorl_add_scripted_standin(NAME name PLUGIN plugin SOURCES ... [LIBS ...])
# A vendor stand-in beside its plug-in, built on the shared stand-in support
# (trace, handles, forced results) with hidden visibility. An exports.map in its
# folder limits the exports to the vendor's entry points and the simulation
# controls tests reach; without one, the names marked for export are exported.
function(quorl_add_scripted_standin)
  cmake_parse_arguments(S "" "NAME;PLUGIN" "SOURCES;LIBS" ${ARGN})
  quorl_add_vendor_standin(NAME ${S_NAME} PLUGIN ${S_PLUGIN} SOURCES ${S_SOURCES}
    LIBS quorl_vendor_standin ${S_LIBS})
  target_include_directories(${S_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${S_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set(exports ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  if(EXISTS ${exports})
    target_link_options(${S_NAME} PRIVATE -Wl,--version-script=${exports})
    set_target_properties(${S_NAME} PROPERTIES LINK_DEPENDS ${exports})
  endif()
endfunction()
