#!/usr/bin/env python3
"""Packs each target's sources into unity batches whose files cannot clash.

    unity_batches.py <include root> <request file>

Each line of the request file is "<target>\t<batch size>\t<source>\t<source>...", the sources in the target's order.
Prints "<target> <batch number> <source>" for each source that joins a batch; the others are compiled alone. The
headers are read once for all the targets.

Two files clash when a declaration one of them sees (in its source or in a project header it includes, directly or
through other project headers) and the other does not could change what a name in the other's code means:
- when the other uses the name unqualified (declares, calls or reads it) in a namespace from which unqualified lookup
  reaches the declaration, and its own declarations of the name are not nearer (a nearer one hides it; one as near
  is redefined, overloaded or shadowed). A macro reaches every use;
- when the other calls the name and the declaration is a function outside an anonymous namespace, in the global
  namespace or one where the other sees project types: argument-dependent lookup finds it however near the other's
  own declaration;
- when the other has a using-directive naming the declaration's namespace.
A source's declaration counts as the one a header declares in the same namespace (its definition) or as its own
(an anonymous namespace's, a type's, a macro's, or any the headers do not declare), which no other file sees; the
headers' declarations and using-declarations of a name in one namespace are taken for one (overloads of a name in
one namespace, declared in two headers or added by a source, are not told apart). A function of a file's
own reaches only a file that calls the name or declares it somewhere: elsewhere a variable, parameter or member of
that name hides it (a declaration is a function when a parenthesis follows its name, unless a literal starts it). An
enumerator counts as a use where it is declared (it would shadow a variable) and, when its enum is unscoped and at
namespace scope, as a declaration too; data members and the parameters of a function declaration that is no
definition are uses of a macro only. A using-directive in a header makes any name reach.

The batch also changes the order of declarations: a header of one file that the other does not include comes after
all of the other's headers and code. The files clash when such a header uses a name that a variable, enumerator or
macro of the other declares (in its source, or in a header the first header does not include itself) in a namespace
that reaches the use: in its own file the header may have come first (an enumerator or a local of that name would
then shadow the variable, a macro expand in it). Functions and types are not followed so: an overload or a nearer type
brought before such a header could change what its inline code calls or names.

A file whose using-directive (in its source or a header, at column 0) or diagnostic pragma (outside a push and its
pop) would reach the files after it ends its batch (the sources must be given in the target's order), and a file
that includes a <linux/...> header is compiled alone (those headers clash with the C library's). The scan is
textual: names after ".", "->" or "name::" are not uses; declarations are those at column 0 of a namespace scope,
outside extern "C" blocks; operators, typedefs, namespace aliases, #undef, block-scope using-directives, the system
headers' macros and the project's macros inside system headers are not followed. It errs on the side of a clash
where it looks; a clash it misses mostly fails the build, and the file is then left out with
SKIP_UNITY_BUILD_INCLUSION (cmake/CompilerSettings.cmake).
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
# A namespace-scope using-declaration: "using std::min;".
USING_DECL_RE = re.compile(r"^using\s+(?:typename\s+)?[\w:]*::(\w+)\s*;")
# After the name of a declaration at its "(": the initialiser of a variable (a literal first) rather than a parameter
# list.
INITIALISER_RE = re.compile(r"\(\s*(?:[-+\d'\"{]|true\b|false\b|nullptr\b)")
# A word that is called or given template arguments.
CALL_RE = re.compile(r"(?<![\w.])(?<!->)(?<!\w::)\b([A-Za-z_]\w*)\s*[(<]")
PRAGMA_RE = re.compile(r"^#\s*pragma\s+GCC\s+diagnostic\s+(push|pop|ignored|warning|error)\b")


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
    """What a text declares and uses: "declared", {name: {(namespace path, in an anonymous namespace, kind)}} of its
    namespace-scope declarations at column 0, its using-declarations and its unscoped enumerators (a macro's path is
    None; the kinds are "function", "variable" (enumerators too), "type" (aliases too), "using" and "macro"); "uses"
    and "calls", {name: {namespace path}} of the words it uses and of those it calls; "directives", the namespaces its
    using-directives name; and "leaks", whether it sets a diagnostic pragma outside a push and pop."""
    declared = {}
    uses = {}
    members = {}
    calls = {}
    leaks = False
    depth = 0
    lines = text.splitlines(keepends=True)
    where = scopes(lines)
    for line, (ns_scope, anon, path, in_class) in zip(lines, where):
        declaration = DECL_RE.match(line) if ns_scope else None
        pragma = PRAGMA_RE.match(line)
        if pragma:
            depth += {"push": 1, "pop": -1}.get(pragma.group(1), 0)
            leaks = leaks or (depth <= 0 and pragma.group(1) not in ("push", "pop"))
        if not INCLUDE_RE.match(line):
            words = set(WORD_RE.findall(line))
            named = set()
            member = in_class and MEMBER_RE.match(line)
            if member:
                named.add(member.group(1))
            if (ns_scope or in_class) and "{" not in line and DECLARATION_END_RE.search(line):
                named.update(PARAMETER_RE.findall(line[line.find("("):]))
            for word in words - named:
                add(uses, word, path)
            for word in words & named:
                add(members, word, path)
            # The name a declaration declares is no call.
            for word in set(CALL_RE.findall(line)) - {declaration and declaration.group(2)}:
                add(calls, word, path)
        m = MACRO_RE.match(line)
        if m:
            add(declared, m.group(1), (None, False, "macro"))
            continue
        if not ns_scope:
            continue
        m = USING_DECL_RE.match(line)
        if m:
            add(declared, m.group(1), (path, anon, "using"))
            continue
        for regex in (TYPE_RE, ALIAS_RE):
            m = regex.match(line)
            if m:
                add(declared, m.group(1), (path, anon, "type"))
                break
        else:
            m = declaration
            if m and m.group(2) not in KEYWORDS and m.group(1).strip():
                names = [m.group(2)]
                # More declarators of one variable declaration: "constexpr int kA = 1, kB = 2;".
                if "(" not in line.split("=")[0]:
                    names += re.findall(r",\s*(\w+)\s*=", line)
                function = line[m.end() - 1] == "(" and not INITIALISER_RE.match(line, m.end() - 1)
                for name in names:
                    add(declared, name, (path, anon, "function" if function else "variable"))
    starts = [0]
    for line in lines:
        starts.append(starts[-1] + len(line))
    for m in ENUM_RE.finditer(text):
        ns_scope, anon, path, _ = where[bisect.bisect_right(starts, m.start()) - 1]
        for item in m.group(2).split(","):
            e = re.match(r"\s*([A-Za-z_]\w*)", item)
            if e and ns_scope and not m.group(1):
                add(declared, e.group(1), (path, anon, "variable"))
    directives = {tuple(m.group(1).strip(":").split("::")) for m in USING_NS_RE.finditer(text)}
    return {"declared": declared, "uses": uses, "members": members, "calls": calls, "directives": directives,
            "leaks": leaks or depth > 0}


def merge(into, more):
    for name, paths in more.items():
        into.setdefault(name, set()).update(paths)


def changes(x, y):
    """Whether a declaration y sees, and x does not, could change what a name in x's code means (the first rules
    above)."""
    uses, calls = x["uses"], x["calls"]
    # A macro reaches data members and declarations' parameters too.
    for name in x["members"]:
        if None in y["own"].get(name, ()) or ((name, None) in y["shared"] and (name, None) not in x["shared"]):
            return True
    theirs = {}
    for name, path in y["shared"] - x["shared"]:
        if name in uses:
            add(theirs, name, path)
    for name, paths in y["own"].items():
        if name not in uses:
            continue
        for path in paths:
            # A function of y's own is hidden by a local, parameter or member of that name in x, and x's code can
            # mean it only where x calls the name or declares it somewhere.
            if (name, path) not in y["own_functions"] or name in calls or name in x["declared"]:
                add(theirs, name, path)
    if theirs and (x["blind"] or y["blind"]):
        return True
    for name, paths in theirs.items():
        if None in paths:
            return True
        # A call can find a function outside an anonymous namespace through its arguments' namespaces (those of the
        # types x sees), whatever x declares nearer; a using-directive of x's brings its namespace's names to every
        # use in x.
        if name in calls and any((name, path) in y["functions"] and path in x["types"] for path in paths):
            return True
        if any(path[-len(d):] == d for path in paths for d in x["directives"]):
            return True
        ours = [path for path in x["declared"].get(name, ()) if path is not None]
        for use in uses[name]:
            nearest = max((len(path) for path in ours if use[:len(path)] == path), default=-1)
            if any(len(path) >= nearest and use[:len(path)] == path for path in paths):
                return True
    return False


def pick(declared, kinds=None, anon=None):
    """Of a scan's declarations, {name: {namespace path}} of those of the given kinds, in an anonymous namespace or
    not (None: any)."""
    found = {}
    for name, entries in declared.items():
        for path, in_anon, kind in entries:
            if (kinds is None or kind in kinds) and (anon is None or in_anon == anon):
                add(found, name, path)
    return found


def pairs(table):
    return {(name, path) for name, paths in table.items() for path in paths}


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
            found = scan(text)
            info = {"declared": pick(found["declared"]), "uses": found["uses"], "members": found["members"],
                    "calls": found["calls"],
                    "functions": pairs(pick(found["declared"], ("function",), False)),
                    "types": set().union(*pick(found["declared"], ("type",)).values()),
                    "blind": bool(found["directives"]), "leaks": found["leaks"], "closure": None,
                    "includes": self.resolve([m.group(2) for m in INCLUDE_RE.finditer(text) if m.group(1) == '"'],
                                             os.path.dirname(path))}
            info["pairs"] = pairs(info["declared"])
            self.headers[path] = info
            for name, paths in pick(found["declared"], ("variable", "macro")).items():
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
        found = scan(text)
        headers = set()
        for header in self.resolve([name for kind, name in includes if kind == '"'], os.path.dirname(src)):
            headers |= self.closure(header)
        # "declared" by name, with every header's; "shared" the (name, path) ones the headers declare, the source's
        # definitions of those among them and its using-declarations; "own" by name, the source's others;
        # "functions" the (name, path) ones outside an anonymous namespace; "types" the namespaces of the types it
        # sees; "variables" by name, the source's variables, enumerators and macros.
        view = {"src": src, "headers": headers, "declared": {}, "shared": set(), "uses": {}, "members": {}, "calls": {},
                "functions": pairs(pick(found["declared"], ("function",), False)),
                "types": {()} | set().union(*pick(found["declared"], ("type",)).values()),
                "variables": pick(found["declared"], ("variable", "macro")),
                "directives": found["directives"], "blind": False, "leaks": found["leaks"]}
        for header in headers:
            info = self.headers[header]
            merge(view["declared"], info["declared"])
            view["shared"] |= info["pairs"]
            merge(view["uses"], info["uses"])
            merge(view["members"], info["members"])
            merge(view["calls"], info["calls"])
            view["functions"] |= info["functions"]
            view["types"] |= info["types"]
            view["blind"] = view["blind"] or info["blind"]
            view["leaks"] = view["leaks"] or info["leaks"]
        own = {}
        own_functions = set()
        for name, entries in found["declared"].items():
            for path, anon, kind in entries:
                add(view["declared"], name, path)
                if kind == "using":
                    view["shared"].add((name, path))
                elif anon or kind in ("type", "macro") or (name, path) not in view["shared"]:
                    add(own, name, path)
                    if kind == "function":
                        own_functions.add((name, path))
        view.update(own=own, own_functions=own_functions)
        merge(view["uses"], found["uses"])
        merge(view["members"], found["members"])
        merge(view["calls"], found["calls"])
        # The batch ends with a file whose using-directive or diagnostic pragma would reach the files after it.
        view["ends_batch"] = bool(view["directives"]) or view["blind"] or view["leaks"]
        return view

    def reorders(self, x, y):
        """Whether a header of x's that y does not include uses a variable, enumerator or macro that y declares, in its
        source or in a header that one does not include, in a namespace that reaches the use: in the batch y's
        declaration comes first, where in x's own order it may come after the header (the second part of the
        description above)."""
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
                # Sources come in the target's order, which is the order of the batch's includes.
                if len(batch) >= batch_size or any(g["ends_batch"] for g in batch):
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
