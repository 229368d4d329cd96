# Helpers that keep each folder's build self-describing: a folder's library is
# every .cpp/.c file in it (subfolders excluded), its tests every .cpp file in
# tests/<folder>.  Adding a source file needs no CMake edit.
#
# The folders form layers: zel_layer() names the folders that a folder builds
# on, and only those are linked to it (with everything they build on in turn).
# The same list, written to <build>/zel_layers.txt, drives the include check
# (tools/check_layers.py), so the two cannot drift apart.

set(ZEL_TESTS_DIR "${CMAKE_SOURCE_DIR}/tests")

# The library name of a folder: zel_<last part> for a plain folder or an area
# of submodels/, zel_solvers_<family> for a family of integrators.
function(zel_folder_target dir out)
  if(dir MATCHES "^solvers/(.+)$")
    set(${out} zel_solvers_${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    get_filename_component(_leaf ${dir} NAME)
    set(${out} zel_${_leaf} PARENT_SCOPE)
  endif()
endfunction()

# zel_platform_sources(<list variable>): a platform source <name>_win32.cpp
# takes the place of <name>.cpp in the Windows build and is left out of every
# other, so that only the platform layer knows the platform.
function(zel_platform_sources var)
  set(_kept "")
  foreach(f ${${var}})
    if(f MATCHES "_win32\\.(cpp|c)$")
      if(WIN32)
        list(APPEND _kept ${f})
      endif()
    else()
      string(REGEX REPLACE "\\.(cpp|c)$" "_win32.\\1" _win ${f})
      if(NOT (WIN32 AND EXISTS ${_win}))
        list(APPEND _kept ${f})
      endif()
    endif()
  endforeach()
  set(${var} ${_kept} PARENT_SCOPE)
endfunction()

# zel_layer(<folder> [BUILDS_ON <folder>...]): the folder's library and its
# place in the layers.  A folder without sources still gets an interface
# library that carries its layers below, so that whatever builds on it links.
function(zel_layer dir)
  cmake_parse_arguments(L "" "" "BUILDS_ON" ${ARGN})
  zel_folder_target(${dir} target)
  set(_deps "")
  foreach(d ${L_BUILDS_ON})
    zel_folder_target(${d} t)
    if(NOT TARGET ${t})
      message(FATAL_ERROR "${dir} builds on ${d}, which is not declared before it")
    endif()
    list(APPEND _deps ${t})
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  zel_platform_sources(_src)
  if(_src)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${_deps} m)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${_deps} m)
  endif()
  string(REPLACE ";" " " _on "${L_BUILDS_ON}")
  set_property(GLOBAL APPEND PROPERTY ZEL_LAYER_LINES "${dir}: ${_on}")
endfunction()

# zel_solver_families(BUILDS_ON <folder>...): one library per subfolder of
# solvers/, each on the given folders.
function(zel_solver_families)
  file(GLOB _families LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/solvers/*)
  set(_dirs "")
  foreach(f ${_families})
    if(IS_DIRECTORY ${f})
      get_filename_component(_name ${f} NAME)
      zel_layer(solvers/${_name} ${ARGN})
      list(APPEND _dirs solvers/${_name})
    endif()
  endforeach()
  set(ZEL_SOLVER_FAMILIES ${_dirs} PARENT_SCOPE)
  set(_targets "")
  foreach(d ${_dirs})
    zel_folder_target(${d} t)
    list(APPEND _targets ${t})
  endforeach()
  set(ZEL_SOLVER_TARGETS ${_targets} PARENT_SCOPE)
endfunction()

# zel_tests_through(<folder> <higher folder>...): the folder's tests reach it
# through higher folders (the model is tested through the model-control API):
# its test program links them and the include check lets its tests include them.
function(zel_tests_through dir)
  string(REPLACE "/" "_" _name "test_${dir}")
  set(_libs "")
  foreach(d ${ARGN})
    zel_folder_target(${d} t)
    list(APPEND _libs ${t})
  endforeach()
  if(TARGET ${_name})
    target_link_libraries(${_name} PRIVATE ${_libs})
  endif()
  string(REPLACE ";" " " _through "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY ZEL_LAYER_LINES "tests/${dir}: ${_through}")
endfunction()

# Writes the layers for the include check.
function(zel_write_layers)
  get_property(_lines GLOBAL PROPERTY ZEL_LAYER_LINES)
  string(JOIN "\n" _text ${_lines})
  file(WRITE ${CMAKE_BINARY_DIR}/zel_layers.txt "${_text}\n")
endfunction()

# zel_tests(<folder> [extra libraries...]): the test program of tests/<folder>,
# linked to the folder's library.  The extra libraries (e.g. a model that
# provides the generated-model entry points) are linked whole, ahead of the
# folder library, so that the folder library resolves against them.
function(zel_tests dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  # A test of platform behaviour has its Windows form beside it, by the same rule.
  zel_platform_sources(_src)
  if(NOT _src)
    return()
  endif()
  string(REPLACE "/" "_" _name "test_${dir}")
  add_executable(${_name} ${_src})
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/${dir} ${CMAKE_SOURCE_DIR}/tests
                             ${CMAKE_SOURCE_DIR})
  zel_folder_target(${dir} _own)
  set(_libs "")
  foreach(x ${ARGN})
    get_target_property(_kind ${x} TYPE)
    if(_kind STREQUAL "INTERFACE_LIBRARY")
      list(APPEND _libs ${x})   # a folder without sources yet: nothing to take whole
    else()
      list(APPEND _libs "$<LINK_LIBRARY:WHOLE_ARCHIVE,${x}>")
    endif()
  endforeach()
  if(TARGET ${_own} AND NOT "${_own}" IN_LIST ARGN)
    list(APPEND _libs ${_own})
  endif()
  target_link_libraries(${_name} PRIVATE ${_libs} GTest::gtest GTest::gtest_main)
  # The source folder, absolute, for the tests that read the repository's
  # data files wherever the program runs.
  target_compile_definitions(${_name} PRIVATE ZEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Each test carries its folder as label (ctest -L robustness).
  zel_gtest_program(${_name} ${dir})
endfunction()

# zel_gtest_program(<test program> <label>): the program's tests in CTest,
# each in its own process, labelled.  A cross-built program is not run at
# build time to list its tests: it is one test, run whole through the
# cross-compiling emulator (tools/win32/test.sh runs them under wine).
function(zel_gtest_program name label)
  # The test sources themselves (those under tests/) build at -O1 in the
  # optimised builds: assertion-heavy code builds two to three times faster
  # so, and four to seven times under the sanitizers, while the libraries
  # and the unit's sources that a program compiles in keep their -O2.
  get_target_property(_src ${name} SOURCES)
  get_target_property(_dir ${name} SOURCE_DIR)
  foreach(s ${_src})
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${_dir} OUTPUT_VARIABLE _abs)
    cmake_path(IS_PREFIX ZEL_TESTS_DIR ${_abs} NORMALIZE _is_test)
    if(_is_test)
      set_property(SOURCE ${_abs} TARGET_DIRECTORY ${name} APPEND PROPERTY COMPILE_OPTIONS
                   $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
    endif()
  endforeach()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS ${label})
  else()
    # A parameterised case is named by its test's name generator alone: no
    # printout of its parameter (a byte dump for a record) joins the name.
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         NO_PRETTY_VALUES PROPERTIES LABELS ${label})
  endif()
endfunction()

# zel_family_builds_on(<family folder> <folder>...): a solver family that
# builds on further folders besides the common ones (declared before it):
# they are linked to it and added to its line of the layers.
function(zel_family_builds_on dir)
  zel_folder_target(${dir} target)
  foreach(d ${ARGN})
    zel_folder_target(${d} t)
    target_link_libraries(${target} PUBLIC ${t})
  endforeach()
  string(REPLACE ";" " " _more "${ARGN}")
  get_property(_lines GLOBAL PROPERTY ZEL_LAYER_LINES)
  set(_out "")
  foreach(l ${_lines})
    if(l MATCHES "^${dir}:")
      set(l "${l} ${_more}")
    endif()
    list(APPEND _out "${l}")
  endforeach()
  set_property(GLOBAL PROPERTY ZEL_LAYER_LINES "${_out}")
endfunction()
