"""The docs-example checker on small pages: what it accepts and what it
refuses, each case a page and the problem expected (None: accepted)."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_examples  # noqa: E402

FILE = "int main(void)\n{\n    return 0;\n}\n"
BLOCK = "```c\n" + FILE + "```\n"

CASES = [
    ("the block equals its file",
     "<!-- example: examples/a.c -->\n" + BLOCK + "<!-- end example -->\n", None),
    ("blank lines around the block",
     "<!-- example: examples/a.c -->\n\n" + BLOCK + "\n<!-- end example -->\n", None),
    ("indented in a list item",
     "- item\n\n  <!-- example: examples/a.c -->\n  ```c\n"
     + "".join("  " + l + "\n" if l else "\n" for l in FILE.splitlines())
     + "  ```\n  <!-- end example -->\n", None),
    ("a changed line",
     "<!-- example: examples/a.c -->\n```c\nint main(void)\n{\n    return 1;\n}\n```\n"
     "<!-- end example -->\n", "at its line 3"),
    ("a line missing",
     "<!-- example: examples/a.c -->\n```c\nint main(void)\n{\n    return 0;\n```\n"
     "<!-- end example -->\n", "3 lines in the block, 4 in the file"),
    ("a missing file",
     "<!-- example: examples/b.c -->\n" + BLOCK + "<!-- end example -->\n", "no file under examples/"),
    ("a path outside examples/",
     "<!-- example: examples/../a.c -->\n" + BLOCK + "<!-- end example -->\n", "no file under examples/"),
    ("no end marker",
     "<!-- example: examples/a.c -->\n" + BLOCK + "text\n", "not followed by <!-- end example -->"),
    ("an end marker alone", "<!-- end example -->\n", "without an example"),
    ("a marker without a block", "<!-- example: examples/a.c -->\ntext\n", "not followed by a fenced block"),
    ("an unmarked program", "Text.\n\n```sh\nls\n```\n", "a sh block that is not an example"),
    ("an unmarked MATLAB block", "```matlab\nx = 1;\n```\n", "a matlab block"),
    ("an excused program",
     "<!-- not an example: CI runs it -->\n```sh\nls\n```\n", None),
    ("an excuse without a reason",
     "<!-- not an example: -->\n```sh\nls\n```\n", "gives no reason"),
    ("an output listing", "```\nDAQmxStartTask(#1) = 0\n```\n", None),
    ("a table of text", "```text\nA | B\n```\n", None),
    ("a program inside a longer fence is the longer fence's text",
     "````markdown\n```c\nint x;\n```\n````\n", None),
    ("an unclosed block", "```c\nint x;\n", "never closed"),
]


class Checker(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.root = pathlib.Path(scratch.name)
        (self.root / "examples").mkdir()
        (self.root / "examples" / "a.c").write_text(FILE)
        (self.root / "docs").mkdir()

    def test_cases(self):
        for name, page, expected in CASES:
            with self.subTest(name):
                (self.root / "docs" / "page.md").write_text(page)
                problems = check_examples.check_page(self.root, self.root / "docs" / "page.md")
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0][1])

    def test_reads_the_readme_and_every_page_under_docs(self):
        (self.root / "README.md").write_text("```c\nint x;\n```\n")
        (self.root / "docs" / "sub").mkdir()
        (self.root / "docs" / "sub" / "deep.md").write_text("```python\nx = 1\n```\n")
        (self.root / "docs" / "fine.md").write_text("No code.\n")
        self.assertEqual(check_examples.main(["check", str(self.root)]), 1)
        (self.root / "README.md").write_text("No code.\n")
        (self.root / "docs" / "sub" / "deep.md").write_text("No code.\n")
        self.assertEqual(check_examples.main(["check", str(self.root)]), 0)

    def test_write_copies_each_file_into_its_block(self):
        page = self.root / "docs" / "page.md"
        stale = "<!-- example: examples/a.c -->\n```c\nold\n```\n<!-- end example -->\n"
        indented = "- item\n\n  <!-- example: examples/a.c -->\n  ```c\n  old\n  ```\n  <!-- end example -->\n"
        page.write_text("Text.\n\n" + stale + "\n" + indented)
        self.assertEqual(check_examples.main(["check", "--write", str(self.root)]), 0)
        written = page.read_text()
        self.assertIn(BLOCK, written)
        self.assertIn("  ```c\n  int main(void)\n  {\n      return 0;\n  }\n  ```\n", written)
        self.assertTrue(written.startswith("Text.\n\n<!-- example"))


if __name__ == "__main__":
    unittest.main()
