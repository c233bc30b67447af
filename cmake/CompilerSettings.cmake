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
# (measured: the ThreadSanitizer tree's processor time for its compiles 0.58 of file by file's, the fuzz tree's 0.84).
# -DENGINE_UNITY_BUILD=ON turns it on (the sanitizer builds of scripts/test.sh and scripts/fuzz.sh do); a plain
# configure and build/release (scripts/build_flags.sh) compile each file alone, and the release tree runs every test
# suite over that. The batches are CMake's own: a target's sources in their listed order, batch_size to a batch, less
# the files kept out, each with its reason beside its
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The files of a batch share one file scope and one anonymous namespace, so their file-local names must not clash: a
# file gives its helpers specific names or a named namespace of its own. With g++ 12 and clang 14 and warnings as errors
# (ENGINE_WERROR), a batch turns into an error:
# - a second definition of a variable, a type or a function of the same parameters (the message names the earlier file);
#   a name declared again as another kind (a variable and a function); a type alias defined again as another type; a
#   macro defined again with another body;
# - a name that now means both a global and an anonymous-namespace entity, where it is used outside the anonymous
#   namespace (ambiguous);
# - an anonymous-namespace or static function, not inline, constexpr or a template, whose only call now goes to another
#   file's overload (unused);
# - through g++'s -Wshadow, a local variable or parameter (a lambda's too) that hides a variable or type alias another
#   file declares directly in the namespace of the local's function: the shared anonymous namespace for a function in it
#   (where many files keep their helpers and tests), the global namespace for a function outside any namespace; and a
#   local class that so hides a class;
# - through clang's -Wshadow (only the fuzz build uses clang), a local variable that is not static, or a parameter, that
#   hides a variable of the function's own namespace (not from a lambda) or of an anonymous namespace directly inside
#   it.
# A batch compiles, and the release build fails, where a file uses a name that only an earlier file of its batch
# declares or includes (g++: "was not declared in this scope", "is not a member of 'std'"). Both compile, and a name's
# meaning changes without a word, where a macro, using-declaration or using-directive reaches the later files; where a
# function of the same name with other parameters takes a call; and where an earlier file's anonymous-namespace name (a
# variable, a type, a function of the same parameters) hides a global one that a later file uses inside its anonymous
# namespace. That can show only as a test that passes in one build and fails in the other. Clang warns of unused
# file-local constants and inline or constexpr functions only in the file it compiles, not in the files a batch
# includes: as the fuzz build compiles the libraries in batches, no build gives those warnings for them (g++ has none of
# them).
option(ENGINE_UNITY_BUILD "Compile the libraries and test suites in unity batches" OFF)

# Call for a library or suite: at most batch_size of its files a batch.
function(engine_unity_build target batch_size)
  if(NOT ENGINE_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch_size})
  # GCC's warning about a class whose member or base has a type of an anonymous namespace is meant for headers; in
  # a batch each included .cpp looks like one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
