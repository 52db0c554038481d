#!/usr/bin/env python3
"""Tests of check_layers.py on small repository trees made for each case (CTest "layers_check")."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# base <- middle <- top, and a lone target beside them; top names only middle.
TABLE = """\
# target  folder      uses directly
base      base
lone      lone        base
middle    mod/middle  base
top       mod/top     middle
"""


class Tree:
    """A repository root with the given files (path -> text), the table above and an empty folder of
    generated sources, removed when the test ends."""

    def __init__(self, test, files, table=TABLE):
        folder = tempfile.TemporaryDirectory()
        test.addCleanup(folder.cleanup)
        self.root = folder.name
        self.generated = os.path.join(self.root, "build", "generated")
        os.makedirs(self.generated)
        files = dict(files, **{"cmake/layers.txt": table})
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)

    def layers(self):
        return check_layers.Layers(*check_layers.read_layers(os.path.join(self.root, "cmake/layers.txt")))

    def problems(self, folder_namespaces=None):
        return check_layers.check(self.root, self.generated, self.layers(), folder_namespaces or {})

    def run(self, *arguments):
        return subprocess.run([sys.executable, "-B", check_layers.__file__, "--root", self.root,
                               "--generated", self.generated, *arguments],
                              capture_output=True, text=True)


HEADERS = {"base/Base.h": "", "lone/Lone.h": "", "mod/middle/Middle.h": "", "mod/top/Top.h": ""}


class IncludeRules(unittest.TestCase):
    def test_each_include_against_the_closure(self):
        cases = [
            # (file, include line, expected problem or None)
            ("mod/top/A.cpp", '#include "mod/middle/Middle.h"', None),
            ("mod/top/A.cpp", '#include "base/Base.h"', None),  # reached through middle
            ("mod/top/A.cpp", "#include <base/Base.h>", None),
            ("mod/top/A.cpp", "#include <vector>", None),  # a system header
            ("mod/top/A.cpp", "#include <SDL2/SDL.h>", None),
            ("mod/top/A.cpp", "#include <base/Missing.h>", None),  # no such file: not the project's
            ("mod/top/A.cpp", '#include "lone/Lone.h"',
             'mod/top/A.cpp:1: talvo_top may not include "lone/Lone.h" of talvo_lone'),
            ("mod/top/A.cpp", "#include <lone/Lone.h>",
             "mod/top/A.cpp:1: talvo_top may not include <lone/Lone.h> of talvo_lone"),
            ("base/B.cpp", "  #  include<mod/middle/Middle.h>",
             "base/B.cpp:1: talvo_base may not include <mod/middle/Middle.h> of talvo_middle"),
            ("mod/top/A.cpp", '#include "base/Missing.h"', 'mod/top/A.cpp:1: "base/Missing.h" names no file'),
        ]
        for path, line, expected in cases:
            with self.subTest(path=path, line=line):
                problems = Tree(self, dict(HEADERS, **{path: line + "\n"})).problems()
                self.assertEqual(problems, [expected] if expected else [])

    def test_an_angle_include_is_not_looked_up_beside_the_file(self):
        # Quoted, "Base.h" would be lone/Base.h beside it; <Base.h> is a system header of that name.
        tree = Tree(self, dict(HEADERS, **{"lone/L.cpp": "#include <Base.h>\n", "lone/Base.h": ""}))
        self.assertEqual(tree.problems(), [])

    def test_testing_and_tests_use_the_closure_and_its_testing_folders(self):
        tree = Tree(self, dict(HEADERS, **{
            "base/testing/Fixture.h": "",
            "mod/top/testing/TopFixture.h": "#include <base/testing/Fixture.h>\n",
            "mod/tests/ModTest.cpp": "#include <base/testing/Fixture.h>\n#include \"mod/top/Top.h\"\n"
                                     "#include <lone/Lone.h>\n",
        }))
        self.assertEqual(tree.problems(),
                         ["mod/tests/ModTest.cpp:3: mod's tests may not include <lone/Lone.h> of talvo_lone"])

    def test_a_forward_declaration_is_held_to_the_rules_of_the_defining_target(self):
        top = "namespace app::top {\nclass Widget : public Base {\n  struct Inner;\n};\n}\n"
        cases = [
            # (declaring file, its text, expected problem or None)
            ("base/B.h", "namespace app::top {\nclass Widget;\n}\n",
             "base/B.h:2: talvo_base may not forward-declare app::top::Widget of talvo_top"),
            ("base/B.h", "namespace app {\nnamespace top { struct Widget; }\n}\n",
             "base/B.h:2: talvo_base may not forward-declare app::top::Widget of talvo_top"),
            ("mod/top/T.h", "namespace app::top {\nclass Widget;\n}\n", None),  # its own
            ("base/B.h", "namespace app {\nclass Widget;\n}\n", None),  # another namespace's
            ("base/B.h", "// namespace app::top { class Widget; }\nconst char* s = \"class Widget;\";\n", None),
            ("base/B.h", "namespace app::top {\nvoid F() { class Widget; }\n}\n", None),  # a local one
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                tree = Tree(self, dict(HEADERS, **{"mod/top/Widget.h": top, path: text}))
                self.assertEqual(tree.problems(), [expected] if expected else [])


class FolderNamespaces(unittest.TestCase):
    def test_a_listed_folder_defines_its_classes_in_its_namespace(self):
        cases = [
            # (file, its text, expected problem or None)
            ("mod/top/A.h", "namespace app::top {\nclass Widget {};\n}\n", None),
            ("mod/top/A.h", "namespace app {\nnamespace top::detail { struct Part {}; }\n}\n", None),
            ("mod/top/A.cpp", "namespace {\nstruct Local {};\n}\nnamespace app::top {}\n", None),
            ("mod/top/A.h", "namespace app::middle {\nclass Widget;\n}\n", None),  # only declared
            ("mod/tests/T.cpp", "namespace app::test {\nstruct Fake {};\n}\n", None),  # tests are free
            ("mod/middle/M.h", "namespace app {\nstruct Free {};\n}\n", None),  # not listed
            ("mod/top/A.h", "namespace app::middle {\nclass Widget {};\n}\n",
             "mod/top/A.h:2: mod/top/ defines Widget in app::middle, not in app::top"),
            ("mod/top/A.h", "namespace app::topper {\nclass Widget {};\n}\n",
             "mod/top/A.h:2: mod/top/ defines Widget in app::topper, not in app::top"),
            ("mod/top/A.h", "struct Loose {};\n",
             "mod/top/A.h:1: mod/top/ defines Loose in the global namespace, not in app::top"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                problems = Tree(self, dict(HEADERS, **{path: text})).problems({"mod/top": "app::top"})
                self.assertEqual(problems, [expected] if expected else [])

    def test_the_listed_folders_are_folders_of_the_table(self):
        folders, _ = check_layers.read_layers(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                           "cmake", "layers.txt"))
        for folder in check_layers.FOLDER_NAMESPACES:
            with self.subTest(folder=folder):
                self.assertTrue(any(f == folder or f.startswith(folder + "/") for f in folders.values()))


class Table(unittest.TestCase):
    def test_closure_follows_the_table_order(self):
        self.assertEqual(Tree(self, {}).layers().uses,
                         {"base": [], "lone": ["base"], "middle": ["base"], "top": ["base", "middle"]})

    def test_a_target_named_before_it_is_listed_stops_the_check(self):
        result = Tree(self, {}, table="top mod/top middle\nmiddle mod/middle\n").run()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("top uses middle, which is not listed above it", result.stderr)

    def test_edges_are_the_targets_the_library_code_includes(self):
        tree = Tree(self, dict(HEADERS, **{
            "mod/top/A.cpp": "#include <base/Base.h>\n#include \"mod/top/Top.h\"\n",
            "mod/top/testing/F.h": "#include \"mod/middle/Middle.h\"\n",  # testing code draws no edge
            "lone/L.cpp": "#include \"base/Base.h\"\n#include <vector>\n",
        }))
        result = tree.run("--edges")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = [line.split() for line in result.stdout.splitlines()]
        self.assertEqual(rows, [["base", "base"], ["lone", "lone", "base"], ["middle", "mod/middle"],
                                ["top", "mod/top", "base"]])

    def test_a_broken_include_fails_the_run_with_its_report(self):
        result = Tree(self, dict(HEADERS, **{"base/B.cpp": "#include <lone/Lone.h>\n"})).run()
        self.assertEqual(result.returncode, 1)
        self.assertIn("base/B.cpp:1: talvo_base may not include <lone/Lone.h> of talvo_lone", result.stdout)


if __name__ == "__main__":
    unittest.main()
