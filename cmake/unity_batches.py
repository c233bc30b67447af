#!/usr/bin/env python3
"""Packs each target's sources into unity batches whose files cannot clash.

    unity_batches.py <include root> <request file>

Each line of the request file is "<target>\t<batch size>\t<source>\t<source>...", the sources in the target's order.
Prints "<target> <batch number> <source>" for each source that joins a batch; the others are compiled alone. The
headers are read once for all the targets.

Two files clash when a declaration one of them brings (its own or a project header's, included directly or through
other project headers) could change what a name in the other's code means: when the other uses that name unqualified
(declares, calls or reads it) in a namespace from which unqualified lookup reaches the declaration, and the other's
own declarations of it are not nearer (a nearer one hides it; one as near is redefined, overloaded or shadowed).
Declarations of a name in one namespace that both files see are taken for one. A macro reaches every use. A function
of a file's own reaches only a file that declares the name somewhere as well: elsewhere a variable, parameter or
member of that name hides it, and only argument-dependent lookup into a namespace outside the project could find it
for a call. An enumerator counts as a use where it is declared (it would shadow a variable) and, when its enum is
unscoped, as a declaration too. A file's using-directive makes the names of the namespace it names reach its whole
text; one in a header makes every name reach. A file with a namespace-wide using-directive ends its batch, so that the
directive reaches no other file (the sources must be given in the target's order), and a file that includes a
<linux/...> header is compiled alone (those headers clash with the C library's). The scan is textual (names after
".", "->" or "name::" are not uses) and errs on the side of a clash; a clash it misses fails the build, and the file
is then left out with SKIP_UNITY_BUILD_INCLUSION (cmake/CompilerSettings.cmake).
"""
import bisect
import os
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "alignof", "static_assert", "operator",
            "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "MATCHER", "MATCHER_P",
            "MATCHER_P2", "main", "namespace", "extern", "template", "typename", "void", "bool", "char", "int", "long",
            "short", "unsigned", "signed", "float", "double", "auto", "const", "constexpr", "static", "inline"}
TYPE_RE = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)")
ALIAS_RE = re.compile(r"^(?:template\s*<[^>]*>\s*)?using\s+(\w+)\s*=")
MACRO_RE = re.compile(r"^#\s*define\s+(\w+)")
# A declaration at column 0: its declared name is the last unqualified word before "(", "=", "[", "{" or ";".
DECL_RE = re.compile(r"^(?!using\b|namespace\b|return\b|typedef\b|#|}|//|\s)([^(=\[{;]*?)(?<![:~\w])(\w+)\s*[(=\[{;]")
# A word where it can name something another file declares: not a member (after "." or "->") or a qualified name.
WORD_RE = re.compile(r"(?<![\w.])(?<!->)(?<!\w::)(?<!\w ::)\b[A-Za-z_]\w*")
INCLUDE_RE = re.compile(r'^#\s*include\s*([<"])([^>"]+)[>"]', re.M)
USING_NS_RE = re.compile(r"^using namespace\s+([\w:]+)", re.M)
BRACE_RE = re.compile(r"[{}]")
ENUM_RE = re.compile(r"\benum\b(\s+(?:class|struct))?(?:\s+\w+)?\s*(?::\s*[\w:\s]+)?\{([^}]*)\}")


def strip(text):
    """The text without comments and with empty string literals (include lines keep theirs)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'^(?!#\s*include)(.*)$', lambda m: re.sub(r'"(?:\\.|[^"\\])*"', '""', m.group(1)), text,
                  flags=re.M)


def scopes(lines):
    """For each line: (at namespace scope, inside an anonymous namespace, the named namespaces around it) at its
    start. Inline namespaces, like anonymous ones, add no name."""
    result = []
    stack = []
    for line in lines:
        result.append((all(kind != "other" for kind, _ in stack), any(kind == "anon" for kind, _ in stack),
                       tuple(part for kind, name in stack if kind == "ns" for part in name.split("::"))))
        for brace in BRACE_RE.finditer(line):
            if brace.group() == "{":
                before = re.split(r"[;{}]", line[:brace.start()])[-1]
                named = re.search(r"\bnamespace\s+([\w:]+)\s*$", before)
                if re.search(r"\bnamespace\s*$", before):
                    stack.append(("anon", ""))
                elif re.search(r"\binline\s+namespace\b", before):
                    stack.append(("inline", ""))
                elif named:
                    stack.append(("ns", named.group(1)))
                else:
                    stack.append(("other", ""))
            elif stack:
                stack.pop()
    return result


def add(table, name, path):
    table.setdefault(name, set()).add(path)


def scan(text):
    """What a text declares and uses: {name: {namespace path}} of its namespace-scope declarations at column 0 and of
    its unscoped enumerators (a macro's path is None); {name: {namespace path}} of the words it uses; and the
    namespaces its using-directives name."""
    declared = {}
    uses = {}
    lines = text.splitlines(keepends=True)
    where = scopes(lines)
    for line, (ns_scope, anon, path) in zip(lines, where):
        if not INCLUDE_RE.match(line):
            for word in set(WORD_RE.findall(line)):
                add(uses, word, path)
        m = MACRO_RE.match(line)
        if m:
            add(declared, m.group(1), (None, True, False))
            continue
        if not ns_scope:
            continue
        for regex in (TYPE_RE, ALIAS_RE):
            m = regex.match(line)
            if m:
                add(declared, m.group(1), (path, True, False))
                break
        else:
            m = DECL_RE.match(line)
            if m and m.group(2) not in KEYWORDS and m.group(1).strip():
                names = [m.group(2)]
                # More declarators of one variable declaration: "constexpr int kA = 1, kB = 2;".
                if "(" not in line.split("=")[0]:
                    names += re.findall(r",\s*(\w+)\s*=", line)
                local = bool(anon or re.match(r"(?:inline\s+)?static\b", line))
                function = line[m.end() - 1] == "("
                for name in names:
                    add(declared, name, (path, local, function))
    starts = [0]
    for line in lines:
        starts.append(starts[-1] + len(line))
    for m in ENUM_RE.finditer(text):
        _, anon, path = where[bisect.bisect_right(starts, m.start()) - 1]
        for item in m.group(2).split(","):
            e = re.match(r"\s*([A-Za-z_]\w*)", item)
            if e and not m.group(1):
                add(declared, e.group(1), (path, True, False))
    directives = {tuple(m.group(1).strip(":").split("::")) for m in USING_NS_RE.finditer(text)}
    return declared, uses, directives


def merge(into, more):
    for name, paths in more.items():
        into.setdefault(name, set()).update(paths)


def changes(x, y):
    """Whether a declaration y sees, and x does not, could change what a name in x's code means. A declaration in a
    namespace x sees the name declared in is taken for the one x sees, unless it is y's own (static, in an anonymous
    namespace, a type, an alias, a macro or an unscoped enumerator of y's source)."""
    uses = x["uses"]
    theirs = {}
    for name, path in y["shared"] - x["shared"]:
        if name in uses:
            theirs.setdefault(name, set()).add(path)
    for name, paths in y["own"].items():
        # A function of y's own changes nothing in x when x declares no such name: a local, parameter or member of
        # x of that name hides it, and no call of x's can mean it.
        if name in uses and (name not in y["own_functions"] or name in x["declared"]):
            theirs.setdefault(name, set()).update(paths)
    if theirs and (x["blind"] or y["blind"]):
        return True
    for name, paths in theirs.items():
        if None in paths:
            return True
        # A using-directive of x brings the names of its namespace to every use in x.
        paths = {() if any(path[-len(d):] == d for d in x["directives"]) else path for path in paths}
        ours = [path for path in x["declared"].get(name, ()) if path is not None]
        for use in uses[name]:
            nearest = max((len(path) for path in ours if use[:len(path)] == path), default=-1)
            if any(len(path) >= nearest and use[:len(path)] == path for path in paths):
                return True
    return False


def clash(f, g):
    return changes(f, g) or changes(g, f)


class Packer:
    """Reads the sources and the project headers they include (each header once) and packs the batches."""

    def __init__(self, root):
        self.root = root
        self.header_cache = {}

    def read_headers(self, includes, source_dir, view, seen):
        """Adds what the project headers of the include list declare and use, with what they include, to the view."""
        for inc in includes:
            for base in (source_dir, self.root):
                candidate = os.path.normpath(os.path.join(base, inc))
                if os.path.isfile(candidate):
                    if candidate not in seen:
                        seen.add(candidate)
                        self.read_header(candidate, view, seen)
                    break

    def read_header(self, path, view, seen):
        if path not in self.header_cache:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip(f.read())
            declared, uses, directives = scan(text)
            self.header_cache[path] = ({name: {entry[0] for entry in entries} for name, entries in declared.items()},
                                       {(name, entry[0]) for name, entries in declared.items() for entry in entries},
                                       uses, bool(directives),
                                       [m.group(2) for m in INCLUDE_RE.finditer(text) if m.group(1) == '"'])
        declared, pairs, uses, blind, includes = self.header_cache[path]
        merge(view["declared"], declared)
        view["shared"] |= pairs
        merge(view["uses"], uses)
        view["blind"] = view["blind"] or blind
        self.read_headers(includes, os.path.dirname(path), view, seen)

    def read_source(self, src):
        """What a source and its project headers declare and use; None for a file that is compiled alone."""
        with open(src, encoding="utf-8", errors="replace") as f:
            text = strip(f.read())
        includes = INCLUDE_RE.findall(text)
        if any(kind == "<" and name.startswith("linux/") for kind, name in includes):
            return None
        declared, uses, directives = scan(text)
        # A file's declarations: "declared" by name, with every header's; "shared" the (name, path) ones other files
        # may declare as well (the headers', the source's functions and variables outside an anonymous namespace);
        # "own" by name, the others.
        view = {"src": src, "declared": {name: {entry[0] for entry in entries} for name, entries in declared.items()},
                "shared": {(name, path) for name, entries in declared.items() for path, local, _ in entries
                           if not local},
                "own": {}, "own_functions": set(), "uses": uses, "blind": False, "directives": directives}
        for name, entries in declared.items():
            for path, local, function in entries:
                if local:
                    add(view["own"], name, path)
                    if function:
                        view["own_functions"].add(name)
        self.read_headers([name for kind, name in includes if kind == '"'], os.path.dirname(src), view, set())
        return view

    def pack(self, batch_size, sources):
        files = [view for view in map(self.read_source, sources) if view is not None]

        batches = []
        for f in files:
            for batch in batches:
                # Sources come in the target's order, which is the order of the batch's includes: a batch ends with
                # its file that has a using-directive.
                if len(batch) >= batch_size or any(g["directives"] for g in batch):
                    continue
                if any(clash(f, g) for g in batch):
                    continue
                batch.append(f)
                break
            else:
                batches.append([f])
        return [[g["src"] for g in batch] for batch in batches if len(batch) >= 2]


def main():
    packer = Packer(sys.argv[1])
    # Paths pass through as the file system has them, in whatever encoding.
    sys.stdout.reconfigure(errors="surrogateescape")
    with open(sys.argv[2], encoding="utf-8", errors="surrogateescape") as requests:
        for line in requests:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 3:
                continue
            target, batch_size, sources = fields[0], int(fields[1]), [s for s in fields[2:] if s]
            for number, batch in enumerate(packer.pack(batch_size, sources)):
                for src in batch:
                    print(target, number, src)


if __name__ == "__main__":
    main()
