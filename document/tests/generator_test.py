"""The schema checks of the model generator: a broken description stops the build with a message
that names the problem and its line."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "generator"))

from model import flat_fields, resolve  # noqa: E402
from schema import Schema, SchemaError, parse_file  # noqa: E402

BASE = """
enum Shade
  "dark"
  "light"

mixin Named
  name: string

record box : Named
  shade: Shade = "light"
"""


def load(text):
    with tempfile.NamedTemporaryFile("w", suffix=".schema", delete=False) as f:
        f.write(BASE + text)
    try:
        schema = Schema()
        parse_file(schema, f.name, "test")
        resolve(schema)
        return schema
    finally:
        os.unlink(f.name)


class GeneratorChecks(unittest.TestCase):
    def test_broken_descriptions_are_refused(self):
        cases = [
            ('enum Order\n  "b"\n  "a"\n', "must be unique and in byte order"),
            ("record r\n  x: Missing\n", "unknown type 'Missing'"),
            ("record r : Named\n  name: int\n", "field 'name' appears twice"),
            ("record a\n  b: b\nrecord b\n  a: a?\n", "hold each other by value"),
            ('record r\n  x: int = "one"\n', "is not a default for a field of type int"),
            ("record r\n  set missing = 1\n", "r has no field 'missing'"),
            ("record r : Shade\n", "is not a mixin"),
            ("sum S\n  variant A\nsum T\n  variant A\n", "A is declared twice"),
            ("sum S\n  variant A\n  x: int\n", "common fields of a sum come before its variants"),
            ("record r\n  x int\n", "bad field"),
            ("record r init\n  x: int nonempty\n", "only a field of a sum type can be nonempty"),
            ("record r init\n  x: S? nonempty\nsum S\n  variant A\n", "only a field of a sum type can be nonempty"),
            ("sum S\n  variant A\nsum T\n  variant B\n    s: S nonempty\n", "B needs init: its field 's' is nonempty"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(SchemaError) as caught:
                    load(text)
                self.assertIn(message, str(caught.exception))
                self.assertRegex(str(caught.exception), r"\.schema:\d+: ")

    def test_included_group_takes_the_version_it_is_given(self):
        schema = load("mixin Later\n  a: int\n  b: int v1\nrecord r : Named, Later v1\n  c: int\n")
        versions = [(f.field.name, f.version) for f in flat_fields(schema.decls["r"])]
        self.assertEqual(versions, [("name", 0), ("a", 1), ("b", 1), ("c", 0)])


if __name__ == "__main__":
    unittest.main()
