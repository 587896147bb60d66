"""The README's Python examples run, and every result they show ("-> value" in a comment) is what they give."""
import re
from pathlib import Path

README = Path(__file__).resolve().parents[2] / "README.md"


def test_readme_examples_show_what_they_give():
    blocks = re.findall(r"```python\n(.*?)```", README.read_text(encoding="utf-8"), re.S)
    assert blocks
    names = {}
    shown = 0
    for block in blocks:
        result = None
        for line in block.splitlines():
            code, _, comment = line.partition("#")
            code = code.strip()
            if code.startswith(("from ", "import ")):
                exec(code, names)
            elif re.match(r"^[\w, ]+ = ", code):
                targets, value = code.split("=", 1)
                result = eval(value, names)
                names["_shown"] = result
                exec(f"{targets} = _shown", names)
            elif code:
                result = eval(code, names)
            # The shown value is the "-> ..." at the end of the comment (a comment line on its own speaks of
            # the line before), or a whole comment that is a literal.
            match = re.search(r"->\s*(\(.*\)|\[.*\])\s*(:.*)?$", comment)
            text = match.group(1) if match else comment.strip() if code else ""
            if text.startswith(("(", "[")):
                assert repr(result) == text, line
                shown += 1
    assert shown >= 5
