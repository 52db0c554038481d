#!/usr/bin/env python3
"""Tests of check_log_prefixes.py on small repository trees made for each case (CTest "log_prefixes_check")."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_log_prefixes  # noqa: E402

# What the tree defines: a class with a method declared in its body and one defined out of line, a
# namespace with a free function, a lone free function and a type alias.
DEFINITIONS = {
    "mod/Widget.h": """\
namespace talvo::ui {
class Widget {
public:
    Widget();
    ~Widget();
    void Draw(int x) const;
    [[nodiscard]] bool Load();
};
using Painter = std::function<void()>;
}  // namespace talvo::ui
""",
    "mod/Widget.cpp": """\
namespace talvo::ui {
bool Widget::Load() { return true; }
void Widget::Resize(int w) {}
}
namespace talvo::layout {
bool Arrange(int count) { return count > 0; }
}
static void ReadHeader(const char* data) {}
// Ghost::Haunt( in a comment defines nothing; neither does "Spook::Boo(" in a string.
const char* text = "Spook::Boo(";
""",
}


def tree(test, files):
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    for path, text in dict(DEFINITIONS, **files).items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return folder.name


def logging(call):
    return {"mod/Use.cpp": "void Use() {\n    " + call + "\n}\n"}


class Prefixes(unittest.TestCase):
    def test_each_prefix_against_what_the_tree_defines(self):
        cases = [
            # (log call, the prefix reported or None)
            ('log::Error("Widget::Draw: bad %d", x);', None),  # declared in the class body
            ('log::Warn("Widget::Resize: odd");', None),  # defined out of line only
            ('log::Info("Widget::Widget: made");', None),
            ('log::Info("Widget::~Widget: gone");', None),
            ('log::Error("Widget::%s: failed", name);', None),  # the method named at run time
            ('log::Info("Widget::Load() start");', None),
            ('log::Warn("Widget: no frame");', None),  # a lone class
            ('log::Warn("Painter: none set");', None),  # a type alias
            ('log::Error("layout::Arrange: %d items", n);', None),
            ('log::Error("ReadHeader: short");', None),  # a lone function
            ('log::Error("Could not open file: %s", path);', None),  # plain words
            ('log::Error("Error: not a file of this kind.");', None),  # a level word
            ('log::Error("%s: failed", what);', None),
            ('log::Error("Widget::Paint: bad");', "Widget::Paint"),
            ('log::Error("Widget::Paint() start");', "Widget::Paint"),
            ('log::Error("Widget::Arrange: bad");', "Widget::Arrange"),  # another scope's function
            ('log::Error("Gadget::%s: failed", name);', "Gadget::%s"),
            ('log::Error("layout::Draw: bad");', "layout::Draw"),
            ('log::Warn("Loader: missing");', "Loader"),
            ('log::Warn("Ghost::Haunt: boo");', "Ghost::Haunt"),  # only a comment mentions it
            ('log::Warn("Spook::Boo: boo");', "Spook::Boo"),  # only a string mentions it
            ('log::Warn(\n        "Loader::Load: file %s "\n        "is short", path);', "Loader::Load"),
            ('talvo::log::Debug("Loader::Load: x");', "Loader::Load"),
            ('// log::Warn("Loader::Load: in a comment");', None),
        ]
        for call, expected in cases:
            with self.subTest(call=call):
                problems = check_log_prefixes.check(tree(self, logging(call)), allowed={})
                self.assertEqual(problems, [f'mod/Use.cpp:2: the log prefix "{expected}" names no function or '
                                            "class in the tree"] if expected else [])

    def test_a_fixed_text_is_accepted_only_as_it_stands(self):
        root = tree(self, logging('log::Error("Loader::Load Could not open %s", path);\n'
                                  '    log::Error("Loader::Load bitmap %d is short", id);'))
        problems = check_log_prefixes.check(root, allowed={"Loader::Load Could not open": "fixed text"})
        self.assertEqual(problems, ['mod/Use.cpp:3: the log prefix "Loader::Load" names no function or class in '
                                    "the tree"])

    def test_an_allowed_text_no_call_writes_is_reported(self):
        problems = check_log_prefixes.check(tree(self, {}), allowed={"Loader::Load Could not": "fixed text"})
        self.assertEqual(problems, ['allowed text "Loader::Load Could not" starts no log message'])

    def test_the_command_prints_each_problem_and_fails(self):
        root = tree(self, logging('log::Warn("Widget::Paint: no");'))
        run = subprocess.run([sys.executable, "-B", check_log_prefixes.__file__, "--root", root],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn('mod/Use.cpp:2: the log prefix "Widget::Paint" names no function', run.stdout)


if __name__ == "__main__":
    unittest.main()
