# Warnings, character set and sanitizer settings shared by every target of the project.

add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2
  # Pixel and blend arithmetic is specified bit-exactly: no fused multiply-add behind our back.
  -ffp-contract=off)
if(ENGINE_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()

# Engine text is CP932. g++ turns narrow literals into CP932 bytes (0x5C stays a backslash);
# clang has no CP932 converter, so clang builds (fuzzers) keep UTF-8 literals.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # //TRANSLIT lets the few library literals without a CP932 form (such as the micro sign in <chrono>) through.
  target_compile_options(project_options INTERFACE -fexec-charset=CP932//TRANSLIT)
endif()

if(ENGINE_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=${ENGINE_SANITIZE} -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=all)
  target_link_options(project_options INTERFACE -fsanitize=${ENGINE_SANITIZE})
  # GCC 12's flow-based warnings misfire on standard-library code inlined under the sanitizers' instrumentation
  # (std::string's operator+, std::regex, ...); the optimised build keeps them as errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(project_options INTERFACE -Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overflow
                                                     -Wno-stringop-overread)
  endif()
endif()

if(ENGINE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ENGINE_BUILD_FUZZ needs clang (libFuzzer)")
  endif()
  # Every UBSan report stops the run as a finding. ENGINE_FUZZ_BUILD relaxes checks that would keep mutated
  # inputs from reaching the code behind them (the PNG library's CRCs). Frame pointers keep the allocation and free
  # stacks of a finding whole when the build is optimised.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                   -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_definitions(project_options INTERFACE ENGINE_FUZZ_BUILD=1)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds every *.cpp under the given directories (recursively) to a target. Each directory owns its files; adding a
# source needs no edit here.
function(target_glob_sources target)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    target_sources(${target} PRIVATE ${srcs})
  endforeach()
endfunction()

# Unity build: a target's sources are compiled in batches, each batch one translation unit that includes its files,
# so that the headers they share are parsed and their templates instantiated once per batch instead of once per file
# (measured: the release tree's compile time an eighth less, a suite's compile under the sanitizers a quarter less);
# -DENGINE_UNITY_BUILD=ON turns it on (scripts/build_flags.sh does). The batches are packed at configure time by
# cmake/unity_batches.py from what each file and its headers declare and use, namespace by namespace, so that, as far
# as its textual scan can tell, no file's declarations change what a name means in another file of its batch
# (tests/unity_packer checks it); a file it cannot place compiles alone.
# Should a clash it misses fail the build, compile that file alone:
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
option(ENGINE_UNITY_BUILD "Compile the libraries and test suites in unity batches" OFF)
if(ENGINE_UNITY_BUILD)
  # find_program, not find_package(Python3): the module starts the interpreter half a dozen times, seconds of every
  # configure, and the packer needs nothing but a python3 on the path.
  find_program(ENGINE_PYTHON3 NAMES python3)
  if(NOT ENGINE_PYTHON3)
    message(WARNING "ENGINE_UNITY_BUILD needs Python 3 to pack the batches; every file compiles alone")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_LIST_DIR}/unity_batches.py)
  # The batches are packed once every target is made: at the end of the top directory.
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL engine_unity_pack)
endif()
set(ENGINE_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/unity_batches.py)

# Call after every source of the target is added (from the directory that made it): at most batch_size files a batch.
# The target's files are noted; engine_unity_pack() packs every noted target at the end of the configure.
function(engine_unity_build target batch_size)
  if(NOT ENGINE_UNITY_BUILD OR NOT ENGINE_PYTHON3)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths "")
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    if(path MATCHES "\\.cpp$" AND EXISTS ${path} AND NOT skip)
      list(APPEND paths ${path})
    endif()
  endforeach()
  list(JOIN paths "\t" joined)
  set_property(GLOBAL APPEND_STRING PROPERTY ENGINE_UNITY_REQUESTS "${target}\t${batch_size}\t${joined}\n")
endfunction()

# Packs the batches of every target noted by engine_unity_build() in one run of the packer, which then reads the
# headers the targets share once (a run per target made the configure half a minute longer), and sets them on the
# targets. Deferred to the end of the top directory (above), after the last target is made.
function(engine_unity_pack)
  get_property(requests GLOBAL PROPERTY ENGINE_UNITY_REQUESTS)
  if(NOT requests)
    return()
  endif()
  set(request_file ${CMAKE_BINARY_DIR}/unity_requests.txt)
  file(WRITE ${request_file} "${requests}")
  execute_process(COMMAND ${ENGINE_PYTHON3} ${ENGINE_UNITY_SCRIPT} ${PROJECT_SOURCE_DIR} ${request_file}
                  OUTPUT_VARIABLE batches RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "unity_batches.py failed; every file compiles alone")
    return()
  endif()
  string(REPLACE "\n" ";" batches "${batches}")
  set(targets "")
  foreach(line IN LISTS batches)
    if(line MATCHES "^([^ ]+) ([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_3} TARGET_DIRECTORY ${CMAKE_MATCH_1}
                                  PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
      list(APPEND targets ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # GCC's warning about a class whose member or base has a type of an anonymous namespace is meant for headers; in
    # a batch each included .cpp looks like one.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()
