# The folder of each src/ folder that holds what only one system builds.
if(WIN32)
  set(VEXELTO_SYSTEM_FOLDER windows)
else()
  set(VEXELTO_SYSTEM_FOLDER linux)
endif()

# One static library per src/ folder. Sources are globbed so that adding a file
# needs no edit here; a folder without sources yet becomes an interface target.
# A folder's linux/ or windows/ subfolder is built on that system only.
function(vexelto_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(own ${CMAKE_CURRENT_SOURCE_DIR}/${VEXELTO_SYSTEM_FOLDER})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${own}/*.cpp ${own}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(target vexelto_${name})
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  add_library(vexelto::${name} ALIAS ${target})
endfunction()

# One GoogleTest executable per tests/ folder, all *.cpp in it and in its
# linux/ or windows/ subfolder (cases of one system's half). GUI: the suite
# runs under a QApplication (else a QCoreApplication). OWN_MAIN: the folder
# brings its own main() (for a suite that needs its own application object).
function(vexelto_test_suite name)
  cmake_parse_arguments(ARG "OWN_MAIN;GUI" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${VEXELTO_SYSTEM_FOLDER}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # *Conformance*.cpp: a second executable labelled "conformance", sharing the
  # folder's helper files (those not named *Test.cpp).
  set(conformance ${sources})
  list(FILTER conformance INCLUDE REGEX "Conformance[^/]*\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "Conformance[^/]*\\.cpp$")
  set(helpers ${sources})
  list(FILTER helpers EXCLUDE REGEX "Test\\.cpp$")
  _vexelto_test_executable(test_${name} "${name}" ${sources})
  if(conformance)
    _vexelto_test_executable(test_${name}_conformance conformance ${conformance} ${helpers})
  endif()
endfunction()

function(_vexelto_test_executable target label)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} vexelto_testcommon)
  if(ARG_GUI AND NOT ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE vexelto_testmain_gui)
  elseif(NOT ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE vexelto_testmain)
  endif()
  # Every test has a time limit, so a hang fails instead of waiting forever.
  set(system_properties)
  if(WIN32)
    # wine keeps the recycle bin in the Unix user's trash: the tests get their own.
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/wine-data/Trash/files ${PROJECT_BINARY_DIR}/wine-data/Trash/info)
    set(system_properties ENVIRONMENT_MODIFICATION "XDG_DATA_HOME=set:${PROJECT_BINARY_DIR}/wine-data")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${label}"
                                  TIMEOUT ${VEXELTO_TEST_TIMEOUT} ${system_properties})
endfunction()
