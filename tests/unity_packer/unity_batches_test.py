#!/usr/bin/env python3
"""Checks the unity batch packer (cmake/unity_batches.py) on small source trees: which files may share a batch."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import unity_batches  # noqa: E402


class Packing(unittest.TestCase):
    def pack(self, files, batch_size=8):
        """Packs the .cpp files of {path: text} in their order; returns each batch as a list of file names."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            sources = [os.path.join(root, path) for path in files if path.endswith(".cpp")]
            batches = unity_batches.Packer(root).pack(batch_size, sources)
            return [[os.path.relpath(src, root) for src in batch] for batch in batches]

    def together(self, a, b, header=""):
        files = {"h.h": header, "a.cpp": '#include "h.h"\n' + a, "b.cpp": '#include "h.h"\n' + b}
        return self.pack(files) == [["a.cpp", "b.cpp"]]

    def test_pairs(self):
        cases = [
            # (file a, file b, shared header, may share a batch)
            # Redefined; a local shadows a variable, not a function, unless the file calls it.
            ("namespace {\nint count = 0;\n}\n", "namespace {\nint count = 1;\n}\n", "", False),
            ("namespace {\nint count = 0;\n}\n", "namespace {\nvoid f() {\n  int count = 2;\n  (void)count;\n}\n}\n",
             "", False),
            ("static int count = 0;\n", "static int count = 1;\n", "", False),
            ("struct Frame {\n  int a;\n};\n", "struct Frame {\n  double b;\n};\n", "", False),
            ("namespace {\nint registry(3);\n}\n", "namespace {\nvoid f() { int registry = 1; (void)registry; }\n}\n",
             "", False),
            ("namespace {\nint step() { return 1; }\n}\n", "void f() {\n  int step = 2;\n  (void)step;\n}\n", "",
             True),
            ("namespace {\nint step() { return 1; }\n}\n", "void f() {\n  step(n::P{});\n}\n",
             "namespace n {\nstruct P {};\nint step(P);\n}\n", False),
            # Namespaces apart, or the use in an outer one; a namespace and one inside it, unless the use has a nearer
            # declaration; an inline namespace adds no name; a macro anywhere; members and qualified names.
            ("namespace a {\nint count = 0;\n}\n", "namespace b {\nint count = 1;\n}\n", "", True),
            ("int count = 0;\n", "namespace b {\nvoid f() { (void)count; }\n}\n", "", False),
            ("namespace b {\nint count = 0;\n}\n", "void f() { int count = 1; (void)count; }\n", "", True),
            ("namespace {\nint count = 0;\n}\n", "namespace b {\nint count = 1;\nint f() { return count; }\n}\n", "",
             True),
            ("namespace {\nint kB = 0;\n}\n",
             "namespace b {\nconstexpr int kA = 1, kB = 2;\nint f() { return kB; }\n}\n", "", True),
            ("inline namespace v1 {\nint count = 0;\n}\n", "void f() { (void)count; }\n", "", False),
            ("#define LIMIT 3\n", "namespace b {\nint f() { return LIMIT; }\n}\n", "", False),
            ("#define LIMIT 3\n", "struct Box {\n  int LIMIT;\n};\n", "", False),
            ("int total = 0;\n", "void f() {\n  x.total = 1;\n  y->total = 2;\n  z::total = 3;\n}\n", "", True),
            # An unscoped enumerator is declared; a scoped one only shadows.
            ("enum Kind { kNone, kBig };\n", "namespace {\nint kBig = 1;\n}\n", "", False),
            ("enum Kind { kNone, kBig };\n", "void g() { int kBig = 2; (void)kBig; }\n", "", False),
            ("enum class Kind { kNone, kBig };\n", "void f() { int kBig = 1; (void)kBig; }\n", "", True),
            ("static constexpr int kBig = 1;\n", "enum class Kind { kNone, kBig };\n", "", False),
            # Arguments' namespaces find a function however near the caller's own; so do a C function's callers; a
            # using-declaration declares.
            ("void obstacle(const Rec&, int) {}\n",
             "namespace hk {\nvoid obstacle(const Rec&, int);\nvoid f() { obstacle(Rec{}, 1); }\n}\n",
             "struct Rec {};\n", False),
            ("namespace {\nint abs(int v) { return v; }\n}\n", "int f() { return abs(-2); }\n", "", False),
            ("namespace {\nint min(int a, int b) { return a; }\n}\n",
             "namespace e {\nint min(int, int);\n}\nusing e::min;\n", "", False),
            ("using e::min;\n", "using e::min;\nint f() { return min(1, 2); }\n",
             "namespace e {\nint min(int, int);\n}\n", True),
            # A using-directive brings its namespace's names, even over a nearer declaration; the same call qualified
            # stays apart; a header both include.
            ("namespace util {\nnamespace {\nint Scale(int v) { return v; }\n}\n}\n",
             "using namespace util;\nint Scale(double v);\nint B() { return Scale(2); }\n", "", False),
            ("namespace {\nint Scale(int v) { return v; }\n}\n",
             "using namespace util;\nint B() { return Scale(2); }\n",
             "namespace util {\nint Scale(int v);\n}\n", False),
            ("namespace {\nint Scale(int v) { return v; }\n}\n", "int B() { return util::Scale(2); }\n",
             "namespace util {\nint Scale(int v);\n}\n", True),
            ("void f() { (void)shared_total; }\n", "void g() { (void)shared_total; }\n", "extern int shared_total;\n",
             True),
        ]
        for a, b, header, expected in cases:
            with self.subTest(a=a, b=b, header=header):
                self.assertEqual(self.together(a, b, header), expected)

    def test_a_header_the_other_file_lacks_may_come_after_a_declaration_it_did_not_see(self):
        # b alone includes the other header before the variable's; after a, the variable comes first: an enumerator
        # or an inline function's parameter of that name would shadow it. A header that includes the variable's
        # keeps its order; data members and the parameters of a declaration shadow nothing.
        variable = "extern int big;\n"
        for header, expected in [("enum class Kind { big };\n", False),
                                 ('#include "variable.h"\ninline int Twice() { return 2 * big; }\n', True),
                                 ("struct S {\n  int big;\n};\nint Scale(int big);\n", True),
                                 ("inline int Scale(int big) { return big; }\n", False)]:
            with self.subTest(header=header):
                files = {"variable.h": variable, "other.h": header, "a.cpp": '#include "variable.h"\n',
                         "b.cpp": '#include "other.h"\n#include "variable.h"\n'}
                self.assertEqual(self.pack(files) == [["a.cpp", "b.cpp"]], expected)

    def test_a_using_directive_or_a_diagnostic_pragma_ends_its_batch(self):
        util = "namespace util {\nint Scale(int v);\n}\n"
        for b, header in [('#include "util.h"\nusing namespace util;\nint B() { return Scale(2); }\n', util),
                          ('#include "util.h"\nint B() { return 2; }\n', util + "using namespace util;\n"),
                          ('#pragma GCC diagnostic ignored "-Wshadow"\nint B() { return 2; }\n', util)]:
            with self.subTest(b=b, header=header):
                files = {"util.h": header, "a.cpp": "int A() { return 1; }\n", "b.cpp": b,
                         "c.cpp": "int C() { return 3; }\n"}
                self.assertEqual(self.pack(files), [["a.cpp", "b.cpp"]])
        files = {"a.cpp": "int A() { return 1; }\n",
                 "b.cpp": '#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored "-Wshadow"\n'
                          "#pragma GCC diagnostic pop\nint B() { return 2; }\n", "c.cpp": "int C() { return 3; }\n"}
        self.assertEqual(self.pack(files), [["a.cpp", "b.cpp", "c.cpp"]])
        # A directive in a header brings any name, however near the file's own declaration.
        files = {"util.h": "int Scale(int v);\nnamespace util {\nint Other();\n}\nusing namespace util;\n",
                 "a.cpp": "namespace util {\nnamespace {\ndouble Scale(double v) { return v; }\n}\n}\n",
                 "b.cpp": '#include "util.h"\nint B() { return Scale(2); }\n'}
        self.assertEqual(self.pack(files), [])

    def test_a_header_is_followed_through_the_headers_it_includes(self):
        files = {"limit.h": "#define LIMIT 3\n", "h.h": '#include "limit.h"\n', "a.cpp": '#include "h.h"\n',
                 "b.cpp": "int LIMIT = 1;\n"}
        self.assertEqual(self.pack(files), [])

    def test_a_file_with_a_linux_header_is_compiled_alone_and_batches_keep_their_size(self):
        files = {"a.cpp": "int A();\n", "b.cpp": "#include <linux/input.h>\nint B();\n"}
        files.update({f"c{i}.cpp": f"int C{i}();\n" for i in range(4)})
        self.assertEqual(self.pack(files, batch_size=3), [["a.cpp", "c0.cpp", "c1.cpp"], ["c2.cpp", "c3.cpp"]])


if __name__ == "__main__":
    unittest.main()
