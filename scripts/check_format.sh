#!/usr/bin/env bash
# Checks that C++ files follow .clang-format; fails naming every file that clang-format would change.
#
#   scripts/check_format.sh                 every tracked .cpp/.h file
#   scripts/check_format.sh --changed [REF] the files changed since REF's merge base (default main), committed or not
#
# To reformat instead of checking: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format > /dev/null; then
  echo "check_format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
# A .clang-format that does not parse fails here, not silently below.
clang-format --dump-config > /dev/null

files=()
if [[ ${1:-} == --changed ]]; then
  base=$(git merge-base HEAD "${2:-main}")
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base"; git ls-files --others --exclude-standard; } |
                       grep -E '\.(cpp|h)$' | sort -u)
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
if ((${#files[@]} == 0)); then
  echo "check_format: no C++ files to check"
  exit 0
fi

# clang-format names each file it would change in a "code should be clang-formatted" line.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format --dry-run --Werror 2>&1 |
                   sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#bad[@]})); then
  printf 'check_format: %d of %d files differ from .clang-format (clang-format -i FILE fixes one):\n' \
    "${#bad[@]}" "${#files[@]}" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files follow .clang-format"
