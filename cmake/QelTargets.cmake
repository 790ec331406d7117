# Helpers that keep every subsystem's CMakeLists.txt to a few lines.

set(QEL_CORPUS_DEFAULT "${PROJECT_SOURCE_DIR}/../shared/corpus")
set(QEL_TEST_DATA "${PROJECT_SOURCE_DIR}/tests/data")

# qel_library(<name> [QT] DEPS <targets...>)
# A static library of every source file in the calling directory.
function(qel_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # Headers only so far.
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# qel_test(<name> [QT] DEPS <targets...>)
# One GoogleTest program of every source file in the calling directory.
function(qel_test name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QEL_CORPUS_DEFAULT="${QEL_CORPUS_DEFAULT}" QEL_TEST_DATA="${QEL_TEST_DATA}")
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  # Suites named *Corpus read real sample files and carry the label corpus.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-*Corpus*.*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "*Corpus*.*"
    TEST_LIST ${name}_CORPUS_TESTS
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS corpus)
endfunction()
