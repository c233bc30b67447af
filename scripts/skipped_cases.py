#!/usr/bin/env python3
"""Lists the GoogleTest cases that skipped, with their reasons, from the JUnit files of ctest runs.

CTest counts a test whose cases skipped as passed; scripts/test.sh names them through this. Each ctest test is a
group of cases run in one process (tests/discover_test_groups.cmake); its output, kept whole in the JUnit file
(ctest --test-output-size-passed), holds GoogleTest's lines for each case:

    [ RUN      ] Suite.Case
    /path/to/file.cpp:56: Skipped
    the reason, one or more lines
    [  SKIPPED ] Suite.Case (0 ms)

    scripts/skipped_cases.py <label>=<JUnit file>...

prints "<label>: Suite.Case: reason (file:line)" for each skipped case, in the order of the files and their output.
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUN = re.compile(r"^\[ RUN      \] (\S+)")
SKIPPED_AT = re.compile(r"^(.*):(\d+): Skipped$")
SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")


def skipped_cases(output):
    """(case, reason, where) for each case that skipped in one process's output."""
    case = None
    reason = None
    where = ""
    for line in output.splitlines():
        run = RUN.match(line)
        if run:
            case, reason, where = run.group(1), None, ""
            continue
        at = SKIPPED_AT.match(line)
        if at and case is not None:
            path = at.group(1)
            if os.path.isabs(path) and path.startswith(ROOT + os.sep):
                path = os.path.relpath(path, ROOT)
            reason, where = [], f"{path}:{at.group(2)}"
            continue
        done = SKIPPED.match(line)
        if done:
            text = " / ".join(part for part in (reason or []) if part)
            yield done.group(1), text or "(no reason given)", where or "place unknown"
            case, reason, where = None, None, ""
            continue
        if reason is not None:
            reason.append(line.strip())


def main(arguments):
    failed = False
    for argument in arguments:
        label, _, path = argument.partition("=")
        try:
            root = ElementTree.parse(path).getroot()
        except (OSError, ElementTree.ParseError) as error:
            print(f"{label}: the ctest results cannot be read ({error})", file=sys.stderr)
            failed = True
            continue
        for test in root.iter("testcase"):
            for case, reason, where in skipped_cases(test.findtext("system-out") or ""):
                print(f"{label}: {case}: {reason} ({where})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
