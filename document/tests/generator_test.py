"""The schema checks of the model generator: a broken description stops the build with a message
that names the problem and its line."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "generator"))

from emit import emit_area_header, emit_forward_header  # noqa: E402
from model import area_order, flat_fields, resolve  # noqa: E402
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


def load_areas(texts):
    """A schema of one file per area, {area: text}, with its areas in dependency order."""
    with tempfile.TemporaryDirectory() as folder:
        schema = Schema()
        for area, text in texts.items():
            path = os.path.join(folder, f"{area}.schema")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            parse_file(schema, path, area)
        resolve(schema)
        return schema, area_order(schema, list(texts))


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


    def test_areas_come_after_the_areas_they_need(self):
        schema, order = load_areas({"top": "record a : M\n  b: b\n", "mid": "record b\n  c: [c]\n",
                                    "base": "mixin M\nrecord c\n  x: int\n"})
        self.assertEqual(order, ["base", "mid", "top"])
        header = emit_area_header(schema, "top", ["base", "mid"])
        self.assertLess(header.index('"document/generated/Model_base.h"'), header.index('"document/generated/Model_mid.h"'))
        self.assertIn("class a : public FieldContainer, public M {", header)
        self.assertNotIn("class b ", header)

    def test_areas_that_need_each_other_are_refused(self):
        with self.assertRaises(SchemaError) as caught:
            load_areas({"one": "record a\n  c: c\n", "two": "record c\nrecord b\n  as: [a]\n"})
        self.assertRegex(str(caught.exception), r"one\.schema:\d+: the areas need each other's types: "
                                                 r"one \(a uses c\) -> two \(b uses a\) -> one")

    def test_listed_record_gets_its_field_list(self):
        schema = load("record listedBox listed : Named\n  shade: Shade\n")
        forward = emit_forward_header(schema)
        self.assertIn("#define TALVO_LISTED_BOX_FIELDS(X) \\\n    X(Name) \\\n    X(Shade)\n", forward)
        self.assertNotIn("TALVO_BOX_FIELDS", forward)
        self.assertIn("class Shade;\nclass Named;\nclass box;\n", forward)


if __name__ == "__main__":
    unittest.main()
