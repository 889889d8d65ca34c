"""Checks that every code block of the hosts guide that names its source,
with a line <!-- from bindings/... --> right before it, appears in that
file word for word, so that the guide shows the declarations that the
tests compile and run.  Usage: check_guide.py GUIDE REPOSITORY"""
import pathlib
import re
import sys


def main(guide_path, repository):
    guide = pathlib.Path(guide_path).read_text(encoding="utf-8")
    blocks = re.findall(r"<!-- from (\S+) -->\n```[a-z+#]*\n(.*?)```", guide, re.S)
    if not blocks:
        print(f"{guide_path}: no code block names its source")
        return 1
    failures = 0
    for source, block in blocks:
        text = (pathlib.Path(repository) / source).read_text(encoding="utf-8")
        if block not in text:
            print(f"{guide_path}: the block from {source} is not in that file:\n{block}")
            failures += 1
        else:
            print(f"{source}: the guide's block matches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
