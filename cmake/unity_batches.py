#!/usr/bin/env python3
"""Packs each target's sources into unity batches whose files cannot clash.

    unity_batches.py <include root> <request file>

Each line of the request file is "<target>\t<batch size>\t<source>\t<source>...", the sources in the target's order.
Prints "<target> <batch number> <source>" for each source that joins a batch; the others are compiled alone. The
headers are read once for all the targets.

Two files clash when a name one of them defines at namespace scope (file-local functions, variables, types, aliases
and macros) is also defined by the other or by a project header the other includes (directly or through other
project headers), or when one defines or sees a name that the other uses without seeing it in its own headers (a
parameter of that name would shadow it), or when an enumerator one defines or sees has the name of a namespace-scope
declaration either sees (the enumerator shadows it if the batch declares it first), unless both files see both. A
file with a namespace-wide using-directive ends its batch, so that the directive reaches no other file (the sources
must be given in the target's order), and a file that includes a <linux/...> header is compiled alone (those headers
clash with the C library's). The scan is textual and errs on the side of a clash; a clash it misses fails the build,
and the file is then left out with SKIP_UNITY_BUILD_INCLUSION (cmake/CompilerSettings.cmake).
"""
import os
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "alignof", "static_assert", "operator",
            "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "MATCHER", "MATCHER_P",
            "MATCHER_P2", "main", "namespace", "extern", "template", "typename"}
TYPE_RE = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)")
ALIAS_RE = re.compile(r"^(?:template\s*<[^>]*>\s*)?using\s+(\w+)\s*=")
MACRO_RE = re.compile(r"^#\s*define\s+(\w+)")
# A declaration at column 0: its declared name is the last unqualified word before "(", "=", "[", "{" or ";".
DECL_RE = re.compile(r"^(?!using\b|namespace\b|return\b|typedef\b|#|}|//|\s)([^(=\[{;]*?)(?<![:~\w])(\w+)\s*[(=\[{;]")
INCLUDE_RE = re.compile(r'^#\s*include\s*([<"])([^>"]+)[>"]', re.M)
USING_NS_RE = re.compile(r"^using namespace\s+\w", re.M)
ENUM_RE = re.compile(r"\benum\b(?:\s+(?:class|struct))?(?:\s+\w+)?\s*(?::\s*[\w:\s]+)?\{([^}]*)\}")


def strip(text):
    """The text without comments and with empty string literals (include lines keep theirs)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'^(?!#\s*include)(.*)$', lambda m: re.sub(r'"(?:\\.|[^"\\])*"', '""', m.group(1)), text,
                  flags=re.M)


def scopes(text):
    """For each line: (at namespace scope, inside an anonymous namespace) at its start."""
    result = []
    stack = []
    for line in text.splitlines(keepends=True):
        result.append((all(k != "other" for k in stack), "anon" in stack))
        for i, ch in enumerate(line):
            if ch == "{":
                before = re.split(r"[;{}]", line[:i])[-1]
                if re.search(r"\bnamespace\s*$", before):
                    stack.append("anon")
                elif re.search(r"\bnamespace\s+[\w:]+\s*$", before):
                    stack.append("ns")
                else:
                    stack.append("other")
            elif ch == "}" and stack:
                stack.pop()
    return result


def names(text, local_only=False):
    """Names declared at column 0 at namespace scope; with local_only, only those that stay in the file (static or
    anonymous-namespace functions and variables, types, aliases and macros)."""
    found = set()
    for line, (ns_scope, anon) in zip(text.splitlines(), scopes(text)):
        m = MACRO_RE.match(line)
        if m:
            found.add(m.group(1))
            continue
        if not ns_scope:
            continue
        for regex in (TYPE_RE, ALIAS_RE):
            m = regex.match(line)
            if m:
                found.add(m.group(1))
                break
        else:
            m = DECL_RE.match(line)
            if m and m.group(2) not in KEYWORDS and m.group(1).strip():
                if not local_only or anon or re.match(r"(?:inline\s+)?static\b", line):
                    found.add(m.group(2))
                    # More declarators of one variable declaration: "constexpr int kA = 1, kB = 2;".
                    if "(" not in line.split("=")[0]:
                        found.update(re.findall(r",\s*(\w+)\s*=", line))
    return found


def enumerators(text):
    """The enumerators of every enum in the text, scoped or not, at any scope."""
    found = set()
    for body in ENUM_RE.findall(text):
        for item in body.split(","):
            m = re.match(r"\s*([A-Za-z_]\w*)", item)
            if m:
                found.add(m.group(1))
    return found


def clash(f, g):
    # A file-local name of one defined again by the other or by a header of the other; or a name one defines or sees
    # in its headers that the other uses without seeing it in its own (a local of that name would shadow it).
    # An enumerator and a namespace-scope name alike, each seen by either file: in a batch the declaration may come
    # first and the enumerator then shadows it, unless each file sees both (its own order is the batch's then).
    f_seen, g_seen = f["defs"] | f["headers"], g["defs"] | g["headers"]
    alike = (f["enums"] | g["enums"]) & (f_seen | g_seen)
    if alike - (f["enums"] & g["enums"] & f_seen & g_seen):
        return True
    return bool(f["local"] & (g["local"] | g["headers"]) or g["local"] & f["headers"] or
                ((f["defs"] | f["headers"]) - g["headers"]) & g["words"] or
                ((g["defs"] | g["headers"]) - f["headers"]) & f["words"])


class Packer:
    """Reads the sources and the project headers they include (each header once) and packs the batches."""

    def __init__(self, root):
        self.root = root
        self.header_cache = {}
        self.header_word_cache = {}
        self.header_enum_cache = {}
        self.header_words = set()
        self.header_enums = set()

    def header_names(self, path, seen):
        if path in seen:
            return set()
        seen.add(path)
        if path not in self.header_cache:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip(f.read())
            self.header_cache[path] = (names(text),
                                       [m.group(2) for m in INCLUDE_RE.finditer(text) if m.group(1) == '"'])
            self.header_word_cache[path] = set(re.findall(r"\b[A-Za-z_]\w*", text))
            self.header_enum_cache[path] = enumerators(text)
        own, includes = self.header_cache[path]
        result = set(own)
        self.header_words.update(self.header_word_cache[path])
        self.header_enums.update(self.header_enum_cache[path])
        for inc in includes:
            for base in (os.path.dirname(path), self.root):
                candidate = os.path.join(base, inc)
                if os.path.isfile(candidate):
                    result |= self.header_names(os.path.normpath(candidate), seen)
                    break
        return result

    def pack(self, batch_size, sources):
        files = []
        for src in sources:
            with open(src, encoding="utf-8", errors="replace") as f:
                text = strip(f.read())
            includes = INCLUDE_RE.findall(text)
            if any(kind == "<" and name.startswith("linux/") for kind, name in includes):
                continue
            seen = set()
            headers = set()
            self.header_words = set()
            self.header_enums = set()
            for kind, name in includes:
                if kind != '"':
                    continue
                for base in (os.path.dirname(src), self.root):
                    candidate = os.path.join(base, name)
                    if os.path.isfile(candidate):
                        headers |= self.header_names(os.path.normpath(candidate), seen)
                        break
            files.append({"src": src, "local": names(text, local_only=True), "headers": headers, "defs": names(text),
                          "words": set(re.findall(r"\b[A-Za-z_]\w*", text)) | self.header_words,
                          "enums": enumerators(text) | self.header_enums,
                          "using": bool(USING_NS_RE.search(text))})

        batches = []
        for f in files:
            for batch in batches:
                # Sources come in the target's order, which is the order of the batch's includes: a batch ends with
                # its file that has a using-directive.
                if len(batch) >= batch_size or any(g["using"] for g in batch):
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
