"""Checks that the documentation's examples are the files that the tests run.

Every fenced block in README.md and docs/*.md that holds a program (C,
Python, MATLAB/Octave, a shell) sits between

    <!-- example: examples/PATH -->
    ```LANG
    ...the file's content, verbatim...
    ```
    <!-- end example -->

or is preceded by `<!-- not an example: REASON -->` (a build command that CI
runs anyway, an output listing). Prints each problem as FILE:LINE: TEXT and
exits 1 when there is one. With --write it first copies each example file
into its block, so that a page follows its edited examples.

usage: check_examples.py [--write] SOURCE_ROOT
"""
import pathlib
import re
import sys

# Fence languages that mark a program a reader would run.
PROGRAM_LANGUAGES = {
    "c", "cpp", "c++", "python", "py", "python3", "matlab", "octave",
    "sh", "bash", "shell", "zsh", "console",
}

EXAMPLE = re.compile(r"^\s*<!--\s*example:\s*(\S+)\s*-->\s*$")
END_EXAMPLE = re.compile(r"^\s*<!--\s*end example\s*-->\s*$")
NOT_AN_EXAMPLE = re.compile(r"^\s*<!--\s*not an example:\s*(.*?)\s*-->\s*$")
FENCE_OPEN = re.compile(r"^(\s*)(`{3,}|~{3,})\s*([^`\s]*)")


def closes(line, fence):
    stripped = line.strip()
    return (stripped.startswith(fence) and set(stripped) == {fence[0]}
            and len(stripped) >= len(fence))


def read_fence(lines, start):
    """The block whose opening fence is lines[start]: (language, body
    lines, index of the closing fence or None)."""
    match = FENCE_OPEN.match(lines[start])
    indent, fence, language = match.group(1), match.group(2), match.group(3).lower()
    body = []
    for index in range(start + 1, len(lines)):
        if closes(lines[index], fence):
            return language, body, index
        line = lines[index]
        body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
    return language, body, None


def next_content(lines, index):
    """The index of the first non-blank line from index on, or None."""
    while index < len(lines) and not lines[index].strip():
        index += 1
    return index if index < len(lines) else None


def previous_content(lines, index):
    index -= 1
    while index >= 0 and not lines[index].strip():
        index -= 1
    return lines[index] if index >= 0 else ""


def example_problem(root, name, body):
    """Why the block does not equal examples file `name`, or None."""
    file = example_file(root, name)
    if file is None:
        return f"example {name} is no file under examples/"
    expected = file.read_text(encoding="utf-8").splitlines()
    if body == expected:
        return None
    for number, (got, want) in enumerate(zip(body, expected), start=1):
        if got != want:
            return (f"block differs from {name} at its line {number}:\n"
                    f"    block: {got!r}\n    file:  {want!r}")
    return (f"block differs from {name}: {len(body)} lines in the block, "
            f"{len(expected)} in the file")


def check_page(root, page):
    """The problems of one Markdown page, as (line number, text)."""
    lines = page.read_text(encoding="utf-8").splitlines()
    problems = []
    index = 0
    while index < len(lines):
        line = lines[index]
        example = EXAMPLE.match(line)
        if example:
            fence_at = next_content(lines, index + 1)
            if fence_at is None or not FENCE_OPEN.match(lines[fence_at]):
                problems.append((index + 1, "an example marker not followed by a fenced block"))
                index += 1
                continue
            _, body, close_at = read_fence(lines, fence_at)
            if close_at is None:
                problems.append((fence_at + 1, "a fenced block that is never closed"))
                break
            problem = example_problem(root, example.group(1), body)
            if problem:
                problems.append((fence_at + 1, problem))
            end_at = next_content(lines, close_at + 1)
            if end_at is None or not END_EXAMPLE.match(lines[end_at]):
                problems.append((close_at + 1, "an example block not followed by <!-- end example -->"))
                index = close_at + 1
            else:
                index = end_at + 1
            continue
        if END_EXAMPLE.match(line):
            problems.append((index + 1, "<!-- end example --> without an example before it"))
        elif FENCE_OPEN.match(line):
            language, _, close_at = read_fence(lines, index)
            if close_at is None:
                problems.append((index + 1, "a fenced block that is never closed"))
                break
            if language in PROGRAM_LANGUAGES:
                excuse = NOT_AN_EXAMPLE.match(previous_content(lines, index))
                if not excuse:
                    problems.append((index + 1,
                        f"a {language} block that is not an example file: include it between "
                        "<!-- example: examples/PATH --> and <!-- end example -->, or mark it "
                        "<!-- not an example: REASON -->"))
                elif not excuse.group(1):
                    problems.append((index + 1, "<!-- not an example: --> gives no reason"))
            index = close_at + 1
            continue
        index += 1
    return problems


def example_file(root, name):
    """The examples file a marker names, or None when it names none."""
    path = pathlib.PurePosixPath(name)
    if path.is_absolute() or ".." in path.parts or path.parts[:1] != ("examples",):
        return None
    file = root.joinpath(*path.parts)
    return file if file.is_file() else None


def write_examples(root, page):
    """Copies each example file into its block on the page."""
    lines = page.read_text(encoding="utf-8").splitlines()
    written = []
    index = 0
    while index < len(lines):
        example = EXAMPLE.match(lines[index])
        fence_at = next_content(lines, index + 1) if example else None
        if fence_at is not None and FENCE_OPEN.match(lines[fence_at]):
            _, _, close_at = read_fence(lines, fence_at)
            file = example_file(root, example.group(1))
            if close_at is not None and file is not None:
                indent = FENCE_OPEN.match(lines[fence_at]).group(1)
                written += lines[index:fence_at + 1]
                written += [indent + line if line else line
                            for line in file.read_text(encoding="utf-8").splitlines()]
                index = close_at
                continue
        written.append(lines[index])
        index += 1
    page.write_text("\n".join(written) + "\n", encoding="utf-8")


def pages(root):
    found = [root / "README.md"] if (root / "README.md").is_file() else []
    docs = root / "docs"
    if docs.is_dir():
        found += sorted(docs.rglob("*.md"))
    return found


def main(argv):
    write = argv[1:2] == ["--write"]
    if len(argv) != 2 + write:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = pathlib.Path(argv[-1])
    checked = pages(root)
    if write:
        for page in checked:
            write_examples(root, page)
    failures = 0
    for page in checked:
        for number, text in check_page(root, page):
            print(f"{page.relative_to(root)}:{number}: {text}")
            failures += 1
    if failures:
        return 1
    print(f"{len(checked)} pages: every program block is an example file and equals it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
