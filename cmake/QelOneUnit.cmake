# Writes one source file that compiles every benchmark or fuzz program of a folder as one program
# (cmake -DKIND=bench|fuzz -DOUT=<file> -DSOURCES=<a.cpp|b.cpp|...> -P QelOneUnit.cmake).
# Every header the programs include is read first, once; then each program's file follows inside
# a namespace of its own, where its includes are already done and its own names (helpers, `main`,
# using-directives) stay apart from the other programs'. A table at the end names each program.
string(REPLACE "|" ";" sources "${SOURCES}")
set(includes "")
foreach(src IN LISTS sources)
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(FIND includes "${line}" at)
    if(at EQUAL -1)
      list(APPEND includes "${line}")
    endif()
  endforeach()
endforeach()

set(text "// Made by cmake/QelOneUnit.cmake from the ${KIND}_*.cpp files: do not edit.\n")
foreach(line IN LISTS includes)
  string(APPEND text "${line}\n")
endforeach()
if(KIND STREQUAL "bench")
  # A benchmark registers when its topic is chosen at the start, not when it is defined.
  string(APPEND text "\n#include \"bench/AllTopics.h\"\n"
    "#define RegisterBenchmarkInternal(...) QelRegisterInTopic(QEL_TOPIC, __VA_ARGS__)\n")
else()
  string(APPEND text "\n#include \"fuzz/AllTargets.h\"\n")
endif()

set(table "")
foreach(src IN LISTS sources)
  get_filename_component(name "${src}" NAME_WE)
  string(REGEX REPLACE "^${KIND}_" "" topic "${name}")
  if(KIND STREQUAL "bench")
    string(APPEND text "\n#define QEL_TOPIC \"${topic}\"\n"
      "namespace ${name} {\n#include \"${src}\"\n}  // namespace ${name}\n#undef QEL_TOPIC\n")
    string(APPEND table "    {\"${topic}\", &${name}::main},\n")
  else()
    set(run qel_${name}_TestOneInput)
    set(init nullptr)
    file(STRINGS "${src}" has_init REGEX "LLVMFuzzerInitialize")
    if(has_init)
      set(init &${name}::qel_${name}_Initialize)
    endif()
    string(APPEND text "\n#define LLVMFuzzerTestOneInput ${run}\n"
      "#define LLVMFuzzerInitialize qel_${name}_Initialize\n"
      "namespace ${name} {\n#include \"${src}\"\n}  // namespace ${name}\n"
      "#undef LLVMFuzzerTestOneInput\n#undef LLVMFuzzerInitialize\n")
    string(APPEND table "    {\"${topic}\", &${name}::${run}, ${init}},\n")
  endif()
endforeach()

if(KIND STREQUAL "bench")
  string(APPEND text "\nconst qelbench::TTopic qelbench::kTopics[] = {\n${table}};\n"
    "const size_t qelbench::kTopicCount = std::size(qelbench::kTopics);\n")
else()
  string(APPEND text "\nconst qelfuzz::TTarget qelfuzz::kTargets[] = {\n${table}};\n"
    "const size_t qelfuzz::kTargetCount = std::size(qelfuzz::kTargets);\n")
endif()

# Written only when changed, so that an unchanged unit does not compile again.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
