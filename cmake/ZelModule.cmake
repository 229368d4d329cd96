# Helpers that keep each folder's build self-describing: a folder's library is
# every .cpp/.c file in it (subfolders excluded), its tests every .cpp file in
# tests/<folder>.  Adding a source file needs no CMake edit.

set(ZEL_MODULES "" CACHE INTERNAL "")

function(zel_module target dir)
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(NOT _src)
    return()
  endif()
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir})
  target_link_libraries(${target} PUBLIC ${EXPAT_LIBRARIES} ${LAPACK_LIBRARIES} ${BLAS_LIBRARIES} m)
  set(ZEL_MODULES ${ZEL_MODULES} ${target} CACHE INTERNAL "")
endfunction()

# zel_all: every folder library, linked as one group because the folders call
# each other (the runtime creates records that belong to other folders).
function(zel_link_group)
  add_library(zel_all INTERFACE)
  target_include_directories(zel_all INTERFACE ${CMAKE_SOURCE_DIR})
  set(_libs "")
  foreach(m ${ZEL_MODULES})
    list(APPEND _libs $<TARGET_FILE:${m}>)
    add_dependencies(zel_all ${m})
  endforeach()
  foreach(m ${ZEL_MODULES})
    target_include_directories(zel_all INTERFACE $<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_link_libraries(zel_all INTERFACE -Wl,--start-group ${_libs} -Wl,--end-group
                        ${EXPAT_LIBRARIES} ${LAPACK_LIBRARIES} ${BLAS_LIBRARIES} m)
endfunction()

# zel_tests(dir [extra libraries...]): the extra libraries (e.g. a model that
# provides the generated-model entry points) are linked whole, ahead of the
# folder libraries, so that the folder libraries resolve against them.
function(zel_tests dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  string(REPLACE "/" "_" _name "test_${dir}")
  add_executable(${_name} ${_src})
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/${dir} ${CMAKE_SOURCE_DIR}/tests)
  set(_extra "")
  foreach(x ${ARGN})
    list(APPEND _extra "$<LINK_LIBRARY:WHOLE_ARCHIVE,${x}>")
  endforeach()
  target_link_libraries(${_name} PRIVATE ${_extra} zel_all GTest::gtest GTest::gtest_main)
  foreach(m ${ZEL_MODULES})
    add_dependencies(${_name} ${m})
  endforeach()
  # Each test carries its folder as label (ctest -L robustness).
  gtest_discover_tests(${_name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${dir})
endfunction()
