"""Compares the generator's listing of the generated tables with the expected listing.

    listing_test.py <expected listing> <schema file>...

On a mismatch prints a unified diff (expected -> generated) and fails. After a deliberate schema
change, write the new listing with
    python3 document/generator/zdomgen.py --list document/schema/*.schema > <expected listing>
and review its diff like any other change.
"""

import difflib
import os
import subprocess
import sys

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "generator", "zdomgen.py")


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    expected_path, schema_files = argv[1], argv[2:]
    run = subprocess.run([sys.executable, "-B", GENERATOR, "--list", *schema_files],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print(f"the generator failed ({run.returncode}):\n{run.stderr}", file=sys.stderr)
        return 1
    with open(expected_path, encoding="utf-8") as f:
        expected = f.read()
    if run.stdout == expected:
        return 0
    sys.stdout.writelines(difflib.unified_diff(expected.splitlines(keepends=True), run.stdout.splitlines(keepends=True),
                                               expected_path, "generated listing"))
    print("\nthe generated tables differ from the expected listing", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
