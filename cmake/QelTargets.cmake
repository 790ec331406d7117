# Helpers that keep every subsystem's CMakeLists.txt to a few lines.

set(QEL_CORPUS_DEFAULT "${PROJECT_SOURCE_DIR}/../shared/corpus")
set(QEL_TEST_DATA "${PROJECT_SOURCE_DIR}/tests/data")

# qel_add_subsystems([CORE] <dirs...>)
# Adds each directory that has a CMakeLists.txt, then its tests under tests/. A directory without
# one stands for its subdirectories that have one (CAD/import: a library for each file format).
# With CORE, every library and test they make is one that must build without Qt.
function(qel_add_subsystems)
  cmake_parse_arguments(ARG "CORE" "" "" ${ARGN})
  set(QEL_CORE ${ARG_CORE})
  set(dirs "")
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      list(APPEND dirs ${dir})
    else()
      file(GLOB parts LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
        CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
      list(SORT parts)
      foreach(part IN LISTS parts)
        get_filename_component(part ${part} DIRECTORY)
        list(APPEND dirs ${part})
      endforeach()
    endif()
  endforeach()
  foreach(dir IN LISTS dirs)
    # Where the sanitizer build runs no tests of a directory, its targets are built only as far
    # as other targets need them.
    # Nor are they instrumented: nothing of theirs runs under the sanitizers' eyes on purpose.
    if(QEL_SANITIZE AND dir IN_LIST QEL_SANITIZE_SKIPS_TESTS_OF)
      set(QEL_UNCHECKED ON)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir} EXCLUDE_FROM_ALL)
      set(QEL_UNCHECKED OFF)
    else()
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
    endif()
  endforeach()
  foreach(dir IN LISTS dirs)
    if(QEL_SANITIZE AND dir IN_LIST QEL_SANITIZE_SKIPS_TESTS_OF)
      continue()
    endif()
    if(EXISTS ${PROJECT_SOURCE_DIR}/tests/${dir}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/tests/${dir} ${PROJECT_BINARY_DIR}/tests/${dir})
    endif()
  endforeach()
endfunction()

# Most of a file's compile time goes to the headers it includes, so sixteen files compile as one.
# Names local to a file (anonymous namespaces, statics, using-directives at file scope) must
# therefore not clash with those of the other files of the same directory.
function(_qel_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${QEL_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH_SIZE})
endfunction()

# The targets that must build without Qt.
function(_qel_mark_core target)
  set_property(GLOBAL APPEND PROPERTY QEL_CORE_TARGETS ${target})
endfunction()

# qel_tool(<name> <source> DEPS <targets...>)
# A benchmark or fuzz program of one source file. It is left out when a library it needs is
# not built (the Qt parts with QEL_BUILD_GUI=OFF), and counts as core when all of them are.
function(qel_tool name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_property(core GLOBAL PROPERTY QEL_CORE_TARGETS)
  set(all_core ON)
  foreach(dep IN LISTS ARG_DEPS)
    if(NOT TARGET ${dep})
      return()
    endif()
    if(NOT dep IN_LIST core)
      set(all_core OFF)
    endif()
  endforeach()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(all_core)
    _qel_mark_core(${name})
  endif()
endfunction()

set(QEL_QT_LIBRARY "^Qt[0-9]*::|(^|/)(lib)?Qt[0-9]")

# _qel_link_chain(<out> <target> <regex>): the chain of links by which the target links a
# library whose name matches ("a -> b -> Qt6::Gui"), empty when it does not.
function(_qel_link_chain out start regex)
  set(queue ${start})
  set(seen ${start})
  set(via_${start} ${start})
  while(queue)
    list(POP_FRONT queue t)
    set(links "")
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(lib IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib MATCHES "${regex}")
        set(${out} "${via_${t}} -> ${lib}" PARENT_SCOPE)
        return()
      endif()
      if(TARGET ${lib} AND NOT lib IN_LIST seen)
        list(APPEND seen ${lib})
        list(APPEND queue ${lib})
        set(via_${lib} "${via_${t}} -> ${lib}")
      endif()
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Fails the configuration when a core target links Qt, naming the chain of links that does.
function(qel_check_core_without_qt)
  get_property(core GLOBAL PROPERTY QEL_CORE_TARGETS)
  foreach(start IN LISTS core)
    _qel_link_chain(chain ${start} "${QEL_QT_LIBRARY}")
    if(chain)
      message(FATAL_ERROR "${start} must build without Qt, but links it: ${chain}")
    endif()
  endforeach()
endfunction()

# qel_library(<name> [QT] [FUZZED] [FILES <files...>] DEPS <targets...>)
# A static library of every source file in the calling directory, or of the FILES named.
function(qel_library name)
  cmake_parse_arguments(ARG "QT;FUZZED" "" "DEPS;FILES" ${ARGN})
  if(ARG_FILES)
    # Named files of the directory, a library of their own; the directory's library (made
    # after it) leaves them out.
    list(TRANSFORM ARG_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(sources ${ARG_FILES})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(headers ${ARG_FILES})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    set_property(DIRECTORY APPEND PROPERTY QEL_LIBRARY_FILES ${ARG_FILES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    get_property(taken DIRECTORY PROPERTY QEL_LIBRARY_FILES)
    if(taken)
      list(REMOVE_ITEM sources ${taken})
      list(REMOVE_ITEM headers ${taken})
    endif()
  endif()
  if(NOT sources)
    # Headers only so far.
    add_library(${name} INTERFACE ${headers})
    if(QEL_CORE)
      _qel_mark_core(${name})
    endif()
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  _qel_unity(${name})
  # A file reader that a fuzz target reads keeps the sanitizers where the rest of its directory
  # goes without.
  if(QEL_UNCHECKED AND NOT ARG_FUZZED)
    target_compile_options(${name} PRIVATE -fno-sanitize=all -O0)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # GCC 12 loses the standard headers' warning suppressions in a precompiled header: its
    # optimiser then reports false out-of-bounds copies in their inlined code. The test programs'
    # own code, not optimised, precompiles with either compiler.
    _qel_precompiled(${name} lib)
  endif()
  if(QEL_CORE)
    _qel_mark_core(${name})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_QT)
    # A class's meta-object code is included at the end of its .cpp ("moc_<Name>.cpp"), so it
    # compiles in the target's unity unit instead of a file of its own that reads Qt again.
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# _qel_test_shards(<program> <test name> <gtest filter> <Qt platform> <label> <count>)
# The program's tests that pass the filter as <count> CTest tests, each running its share in one
# process (GoogleTest sharding); a start of a program costs far more than most of its tests, and
# the more so under the sanitizers. A failing share prints the names and output of what failed.
function(_qel_test_shards program test filter platform label count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    set(shard ${test})
    if(count GREATER 1)
      set(shard ${test}/${i})
    endif()
    add_test(NAME ${shard} COMMAND ${program} --gtest_filter=${filter})
    set_tests_properties(${shard} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=${platform};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i}"
      # A share holds many tests: its time limit is theirs together.
      TIMEOUT 1800)
    if(label)
      set_tests_properties(${shard} PROPERTIES LABELS ${label})
    endif()
  endforeach()
endfunction()

# _qel_count_suites(<out> <word> <files...>)
# How many tests the files define in suites whose name holds <word>; where the word stands in a
# file but no test line names such a suite (suites made by a macro), as many as there are shares.
function(_qel_count_suites out word)
  set(n 0)
  set(mentioned OFF)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} tests REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?\\([A-Za-z0-9_]*${word}")
    list(LENGTH tests found)
    math(EXPR n "${n} + ${found}")
    file(STRINGS ${file} lines REGEX "${word}")
    if(lines)
      set(mentioned ON)
    endif()
  endforeach()
  if(n EQUAL 0 AND mentioned)
    set(n ${QEL_TEST_SHARDS})
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# The compile options of a test program's own code.
function(_qel_test_options target)
  # A test's own code does little work but is slow to compile (the test macros expand to much):
  # no optimisation there, while the libraries under test keep theirs. It more than halves the
  # time the test programs take to build.
  target_compile_options(${target} PRIVATE -O0)
  if(QEL_SANITIZE AND QEL_FUZZ_COVERAGE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage feedback serves the fuzz targets; the tests' own code needs none.
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(QEL_SANITIZE)
    # UBSan's checks of every pointer use and sum in the tests' own code cost a fifth of their
    # compile at -O0 and judge only that code. The libraries under test keep every check; the
    # tests keep ASan whole, and of UBSan the checks of what a library hands them: an object's
    # dynamic type, enum and bool values.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined -fsanitize=vptr,enum,bool)
  endif()
endfunction()

# Each target's unit reads the standard library, most of them GoogleTest or Qt as well: seconds of
# its compile. With QEL_PRECOMPILE they are read once for each kind of target (a library or a
# test's own code, with Qt's widgets or without Qt), into a header every target of the kind
# reuses. A reused header must have been made with the same options, so the targets that make
# them take their options from the same functions as the targets that reuse them.
set(QEL_PRECOMPILED_STD <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits> <map>
  <memory> <mutex> <numbers> <optional> <set> <span> <string> <string_view> <unordered_map>
  <utility> <vector>)
set(QEL_PRECOMPILED_QT <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFile>
  <QHBoxLayout> <QHeaderView> <QImage> <QLabel> <QLineEdit> <QMenu> <QObject> <QPainter>
  <QPushButton> <QString> <QTableWidget> <QTimer> <QToolBar> <QToolButton> <QTreeWidget>
  <QVBoxLayout> <QWidget>)

# _qel_precompiled(<target> lib|test): the target reuses its kind's precompiled header
# (qel_precompile_headers sets which, once every target is known).
function(_qel_precompiled target kind)
  if(QEL_PRECOMPILE)
    set_property(GLOBAL APPEND PROPERTY QEL_PRECOMPILED_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY QEL_PRECOMPILED_KIND ${kind})
  endif()
endfunction()

# Makes the precompiled header of each kind of target and lets every target of the kind reuse it.
function(qel_precompile_headers)
  get_property(targets GLOBAL PROPERTY QEL_PRECOMPILED_TARGETS)
  set(empty ${PROJECT_BINARY_DIR}/qel_precompiled.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// The unit that makes a precompiled header.\n")
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} QEL_PRECOMPILED_KIND)
    _qel_link_chain(qt ${target} "${QEL_QT_LIBRARY}")
    _qel_link_chain(widgets ${target} "^Qt6::Widgets$")
    if(qt AND NOT widgets)
      # The Qt headers precompiled are the widgets': a target of Qt's other parts reads its own.
      continue()
    endif()
    set(host qel_precompiled_${kind})
    set(headers ${QEL_PRECOMPILED_STD})
    set(links "")
    if(kind STREQUAL "test")
      list(APPEND headers <gtest/gtest.h>)
      list(APPEND links GTest::gtest)
    endif()
    if(qt)
      string(APPEND host _qt)
      list(APPEND headers ${QEL_PRECOMPILED_QT})
      list(APPEND links Qt6::Widgets)
    endif()
    if(NOT TARGET ${host})
      add_library(${host} OBJECT ${empty})
      target_link_libraries(${host} PRIVATE ${links})
      target_precompile_headers(${host} PRIVATE ${headers})
      if(kind STREQUAL "test")
        _qel_test_options(${host})
      else()
        set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      endif()
    endif()
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${host})
  endforeach()
endfunction()

# qel_test(<name> [QT] DEPS <targets...>)
# One GoogleTest program of every source file in the calling directory.
function(qel_test name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  if(QEL_CORE)
    _qel_mark_core(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QEL_CORPUS_DEFAULT="${QEL_CORPUS_DEFAULT}" QEL_TEST_DATA="${QEL_TEST_DATA}")
  _qel_unity(${name})
  _qel_test_options(${name})
  _qel_precompiled(${name} test)
  if(QEL_SANITIZE)
    # Checks that judge only what the code produces (an outside program's audit of a written
    # file) run once, in the release build.
    target_compile_definitions(${name} PRIVATE QEL_UNDER_SANITIZERS)
  endif()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  # Suites named *Corpus read real sample files and carry the label corpus; suites named *X11
  # need an X display, carry the label x11 and skip without one.
  set(corpus ON)
  if(QEL_SANITIZE AND name IN_LIST QEL_SANITIZE_SKIPS_CORPUS_OF)
    set(corpus OFF)
  endif()
  if(QEL_TEST_SHARDS GREATER 0)
    # A share that runs no test still starts the program (a good part of a second under the
    # sanitizers): the corpus and X11 shares are made only where the program's files hold such
    # tests, one share a test at most. The files are read when CMake configures, so an edit of
    # one configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
    _qel_count_suites(corpus_tests Corpus ${sources})
    _qel_count_suites(x11_tests X11 ${sources})
    _qel_test_shards(${name} "${name}" "-*Corpus*.*:*X11.*" offscreen "" ${QEL_TEST_SHARDS})
    if(x11_tests GREATER 0)
      _qel_test_shards(${name} "${name}_x11" "*X11.*" xcb x11 1)
    endif()
    if(corpus AND corpus_tests GREATER 0)
      set(count ${QEL_TEST_SHARDS})
      if(corpus_tests LESS count)
        set(count ${corpus_tests})
      endif()
      _qel_test_shards(${name} "${name}_corpus" "*Corpus*.*" offscreen corpus ${count})
    endif()
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-*Corpus*.*:*X11.*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "*X11.*"
    TEST_LIST ${name}_X11_TESTS
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS x11)
  if(corpus)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "*Corpus*.*"
      TEST_LIST ${name}_CORPUS_TESTS
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS corpus)
  endif()
endfunction()

# qel_one_program(<name> <kind> <driver source> SOURCES <files...> DEPS <targets...>)
# The programs of <kind> (bench, fuzz) made of the SOURCES as one program of one unit (see
# cmake/QelOneUnit.cmake), with the driver source that picks a program at the start.
function(qel_one_program name kind driver)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_unit.cpp)
  list(JOIN ARG_SOURCES "|" joined)
  add_custom_command(OUTPUT ${unit}
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DOUT=${unit} "-DSOURCES=${joined}"
      -P ${PROJECT_SOURCE_DIR}/cmake/QelOneUnit.cmake
    DEPENDS ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/QelOneUnit.cmake
    COMMENT "Writing the unit of ${name}" VERBATIM)
  add_executable(${name} ${unit} ${driver})
  # The unit reads a program's own includes ("Local.h") from where the program's file is.
  set(dirs "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(dir ${src} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  target_include_directories(${name} PRIVATE ${dirs})
  list(REMOVE_DUPLICATES ARG_DEPS)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# qel_tools(<kind> <one program> <driver source>)
# A program of each <kind>_<name>.cpp of the calling directory (bench, fuzz), linking the
# libraries that <kind>_<name>.cmake beside it sets in <kind>_<name>_DEPS. With <one program> on,
# also <kind>_all of them all (qel_one_program), and the programs apart only when asked for by
# name. Sets QEL_TOOLS to the programs made.
function(qel_tools kind one driver)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}_*.cpp)
  set(sources "")
  set(deps "")
  set(programs "")
  foreach(src IN LISTS files)
    get_filename_component(name ${src} NAME_WE)
    include(${CMAKE_CURRENT_SOURCE_DIR}/${name}.cmake OPTIONAL)
    qel_tool(${name} ${src} DEPS ${${name}_DEPS})
    if(NOT TARGET ${name})
      continue()
    endif()
    list(APPEND sources ${src})
    list(APPEND deps ${${name}_DEPS})
    list(APPEND programs ${name})
    if(one)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
  if(one AND sources)
    qel_one_program(${kind}_all ${kind} ${driver} SOURCES ${sources} DEPS ${deps})
    list(APPEND programs ${kind}_all)
  endif()
  set(QEL_TOOLS ${programs} PARENT_SCOPE)
endfunction()
