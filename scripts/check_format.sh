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

# A failing git fails the check (set -e stops at a failed assignment), as does anything clang-format reports about a
# file other than its formatting (a file it cannot read, a file it cannot parse as configured).
files=()
if [[ ${1:-} == --changed ]]; then
  base=$(git merge-base HEAD "${2:-main}")
  changed=$(git diff --name-only --diff-filter=d "$base")
  untracked=$(git ls-files --others --exclude-standard)
  listed=$(printf '%s\n%s\n' "$changed" "$untracked" | { grep -E '\.(cpp|h)$' || true; } | sort -u)
else
  listed=$(git ls-files '*.cpp' '*.h')
fi
[[ -z $listed ]] || mapfile -t files <<< "$listed"
if ((${#files[@]} == 0)); then
  echo "check_format: no C++ files to check"
  exit 0
fi

# clang-format names each file it would change in a "code should be clang-formatted" line, followed by the line and
# a caret; it exits non-zero for those and for its own errors, which are kept apart and fail the check themselves.
status=0
output=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format --dry-run --Werror 2>&1) || status=$?
pattern='^(.*):[0-9]+:[0-9]+: error: code should be clang-formatted'
bad=()
errors=()
skip=0
while IFS= read -r line; do
  if ((skip > 0)); then
    skip=$((skip - 1))
  elif [[ $line =~ $pattern ]]; then
    bad+=("${BASH_REMATCH[1]}")
    skip=2
  elif [[ -n $line ]]; then
    errors+=("$line")
  fi
done <<< "$output"
if ((${#errors[@]})); then
  printf 'check_format: clang-format failed (exit status %d):\n' "$status" >&2
  printf '  %s\n' "${errors[@]}" >&2
  for file in "${files[@]}"; do [[ -r $file ]] || echo "  cannot be read: $file" >&2; done
  exit 1
fi
if ((${#bad[@]})); then
  mapfile -t bad < <(printf '%s\n' "${bad[@]}" | sort -u)
  printf 'check_format: %d of %d files differ from .clang-format (clang-format -i FILE fixes one):\n' \
    "${#bad[@]}" "${#files[@]}" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
if ((status != 0)); then
  echo "check_format: clang-format exited with status $status without naming a file" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files follow .clang-format"
