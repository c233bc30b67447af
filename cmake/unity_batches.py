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
unscoped, as a declaration too; data members and the parameters of a function declaration that is no definition are
no uses. A file's using-directive makes the names of the namespace it names reach its whole text; one in a header makes
every name reach.

The batch also changes the order of declarations: a header of one file that the other does not include comes after
all of the other's headers and code. The files clash when such a header uses a name that a variable, enumerator or
macro of the other declares (in its source, or in a header the first header does not include itself) in a namespace
that reaches the use: in its own file the header may have come first (an enumerator or a local of that name would
then shadow the variable, a macro expand in it).

A file with a namespace-wide using-directive ends its batch, so that the directive reaches no other file (the sources
must be given in the target's order), and a file that includes a <linux/...> header is compiled alone (those headers
clash with the C library's). The scan is textual (names after ".", "->" or "name::" are not uses) and errs on the side
of a clash; a clash it misses fails the build, and the file is then left out with SKIP_UNITY_BUILD_INCLUSION
(cmake/CompilerSettings.cmake).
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
# The head of a class body, up to its "{".
CLASS_RE = re.compile(r"^(?!.*\benum\b).*\b(?:struct|class|union)\b[^()=]*$", re.S)
# A data member, and the parameters of a function declaration that is no definition (at namespace or class scope):
# they shadow nothing and no name of another file changes their meaning.
MEMBER_RE = re.compile(r"^\s*(?!return\b|using\b|typedef\b|friend\b)[^(){};=]*?\b(\w+)\s*(?:\[[^\]]*\])?\s*"
                       r"(?:=[^;]*|\{[^}]*\})?;\s*$")
DECLARATION_END_RE = re.compile(r"\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:=\s*0\s*)?;\s*$")
PARAMETER_RE = re.compile(r"(?:[\w>\]]\s+[*&]*|[*&]\s*)(\w+)\s*(?=[,)=\[])")
ENUM_RE = re.compile(r"\benum\b(\s+(?:class|struct))?(?:\s+\w+)?\s*(?::\s*[\w:\s]+)?\{([^}]*)\}")


def strip(text):
    """The text without comments and with empty string literals (include lines keep theirs)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'^(?!#\s*include)(.*)$', lambda m: re.sub(r'"(?:\\.|[^"\\])*"', '""', m.group(1)), text,
                  flags=re.M)


def scopes(lines):
    """For each line: (at namespace scope, inside an anonymous namespace, the named namespaces around it, directly in
    a class body) at its start. Inline namespaces, like anonymous ones, add no name."""
    result = []
    stack = []
    for line in lines:
        result.append((all(kind not in ("other", "class") for kind, _ in stack),
                       any(kind == "anon" for kind, _ in stack),
                       tuple(part for kind, name in stack if kind == "ns" for part in name.split("::")),
                       bool(stack) and stack[-1][0] == "class"))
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
                elif CLASS_RE.search(before):
                    stack.append(("class", ""))
                else:
                    stack.append(("other", ""))
            elif stack:
                stack.pop()
    return result


def add(table, name, path):
    table.setdefault(name, set()).add(path)


def scan(text):
    """What a text declares and uses: {name: {(namespace path, whether it stays in the file, kind)}} of its
    namespace-scope declarations at column 0 and of its unscoped enumerators (a macro's path is None; the kinds are
    "function", "variable" (enumerators too), "type" (aliases too) and "macro"; what stays in the file is static or in
    an anonymous namespace, a type, an alias, a macro or an enumerator); {name: {namespace path}} of the words it
    uses; and the namespaces its using-directives name."""
    declared = {}
    uses = {}
    lines = text.splitlines(keepends=True)
    where = scopes(lines)
    for line, (ns_scope, anon, path, in_class) in zip(lines, where):
        if not INCLUDE_RE.match(line):
            words = set(WORD_RE.findall(line))
            member = in_class and MEMBER_RE.match(line)
            if member:
                words.discard(member.group(1))
            if (ns_scope or in_class) and "{" not in line and DECLARATION_END_RE.search(line):
                words.difference_update(PARAMETER_RE.findall(line[line.find("("):]))
            for word in words:
                add(uses, word, path)
        m = MACRO_RE.match(line)
        if m:
            add(declared, m.group(1), (None, True, "macro"))
            continue
        if not ns_scope:
            continue
        for regex in (TYPE_RE, ALIAS_RE):
            m = regex.match(line)
            if m:
                add(declared, m.group(1), (path, True, "type"))
                break
        else:
            m = DECL_RE.match(line)
            if m and m.group(2) not in KEYWORDS and m.group(1).strip():
                names = [m.group(2)]
                # More declarators of one variable declaration: "constexpr int kA = 1, kB = 2;".
                if "(" not in line.split("=")[0]:
                    names += re.findall(r",\s*(\w+)\s*=", line)
                local = bool(anon or re.match(r"(?:inline\s+)?static\b", line))
                kind = "function" if line[m.end() - 1] == "(" else "variable"
                for name in names:
                    add(declared, name, (path, local, kind))
    starts = [0]
    for line in lines:
        starts.append(starts[-1] + len(line))
    for m in ENUM_RE.finditer(text):
        _, anon, path, _ = where[bisect.bisect_right(starts, m.start()) - 1]
        for item in m.group(2).split(","):
            e = re.match(r"\s*([A-Za-z_]\w*)", item)
            if e and not m.group(1):
                add(declared, e.group(1), (path, True, "variable"))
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


def variables(declared):
    """Of a scan's declarations, {name: {namespace path}} of the variables, enumerators and macros."""
    found = {}
    for name, entries in declared.items():
        for path, _, kind in entries:
            if kind in ("variable", "macro"):
                add(found, name, path)
    return found


def reaches(paths, uses):
    """Whether a declaration in one of these namespaces (None: a macro) reaches a use in one of those."""
    return any(path is None or use[:len(path)] == path for path in paths for use in uses)


class Packer:
    """Reads the sources and the project headers they include (each header once) and packs the batches."""

    def __init__(self, root):
        self.root = root
        self.headers = {}
        # {name: {header: {namespace path}}} of the variables, enumerators and macros of every header read so far.
        self.variables_by = {}

    def resolve(self, includes, source_dir):
        """The project headers of a list of quoted includes, as paths."""
        found = []
        for inc in includes:
            for base in (source_dir, self.root):
                candidate = os.path.normpath(os.path.join(base, inc))
                if os.path.isfile(candidate):
                    found.append(candidate)
                    break
        return found

    def header(self, path):
        """What a project header declares and uses, and the project headers it includes."""
        info = self.headers.get(path)
        if info is None:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip(f.read())
            entries, uses, directives = scan(text)
            declared = {name: {entry[0] for entry in found} for name, found in entries.items()}
            info = {"declared": declared, "uses": uses, "blind": bool(directives), "closure": None,
                    "pairs": {(name, path) for name, paths in declared.items() for path in paths},
                    "includes": self.resolve([m.group(2) for m in INCLUDE_RE.finditer(text) if m.group(1) == '"'],
                                             os.path.dirname(path))}
            self.headers[path] = info
            for name, paths in variables(entries).items():
                self.variables_by.setdefault(name, {})[path] = paths
        return info

    def closure(self, path):
        """The header and the project headers it includes, directly or through others."""
        info = self.header(path)
        if info["closure"] is None:
            info["closure"] = {path}  # what an include cycle back to this header sees
            closure = {path}
            for inc in info["includes"]:
                closure |= self.closure(inc)
            info["closure"] = closure
        return info["closure"]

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
        # "own" by name, the others; "variables" by name, the source's variables, enumerators and macros.
        view = {"src": src, "declared": {name: {entry[0] for entry in found} for name, found in declared.items()},
                "variables": variables(declared),
                "shared": {(name, path) for name, entries in declared.items() for path, local, _ in entries
                           if not local},
                "own": {}, "own_functions": set(), "uses": {name: set(paths) for name, paths in uses.items()},
                "blind": False, "directives": directives, "headers": set()}
        for name, entries in declared.items():
            for path, local, kind in entries:
                if local:
                    add(view["own"], name, path)
                    if kind == "function":
                        view["own_functions"].add(name)
        for header in self.resolve([name for kind, name in includes if kind == '"'], os.path.dirname(src)):
            view["headers"] |= self.closure(header)
        for header in view["headers"]:
            info = self.headers[header]
            merge(view["declared"], info["declared"])
            view["shared"] |= info["pairs"]
            merge(view["uses"], info["uses"])
            view["blind"] = view["blind"] or info["blind"]
        return view

    def reorders(self, x, y):
        """Whether a header of x's that y does not include uses a name that y declares, in its source or in a header
        that one does not include, in a namespace that reaches the use: in the batch y's declaration comes first,
        where in x's own order it may come after the header (an enumerator or a local of the header would then
        shadow it, a call find it)."""
        for header in x["headers"] - y["headers"]:
            info = self.headers[header]
            closure = self.closure(header)
            for name, uses in info["uses"].items():
                if name in y["variables"] and reaches(y["variables"][name], uses):
                    return True
                for other, paths in self.variables_by.get(name, {}).items():
                    if other in y["headers"] and other not in closure and reaches(paths, uses):
                        return True
        return False

    def clash(self, f, g):
        return changes(f, g) or changes(g, f) or self.reorders(f, g) or self.reorders(g, f)

    def pack(self, batch_size, sources):
        files = [view for view in map(self.read_source, sources) if view is not None]

        batches = []
        for f in files:
            for batch in batches:
                # Sources come in the target's order, which is the order of the batch's includes: a batch ends with
                # its file that has a using-directive.
                if len(batch) >= batch_size or any(g["directives"] for g in batch):
                    continue
                if any(self.clash(f, g) for g in batch):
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
