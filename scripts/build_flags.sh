# The configure flags of the builds, sourced by scripts/test.sh, scripts/run.sh and the developer scripts: build/release
# is configured the same way by all of them, so that none compiles again what another built.
#
# Every build configured with these flags warns as error, links with lld (several times faster than the default linker
# on the large test executables) and carries line tables only (-g1): enough for the sanitizers' and a crash's stack
# traces, and full debug information made each compile about a third slower. build/release compiles each file alone: it
# runs every test suite, so every test also runs over code compiled file by file. The sanitizer builds of
# scripts/test.sh add unity_flags (cmake/CompilerSettings.cmake says what the batches save and what only the
# file-by-file build shows).
# shellcheck shell=bash
common_flags=(-DENGINE_WERROR=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
unity_flags=(-DENGINE_UNITY_BUILD=ON)
release_flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
