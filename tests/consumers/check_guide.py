"""Checks that every code block of the hosts guide that names its source,
with a line <!-- from bindings/... --> right before it, appears in that
file word for word, so that the guide shows the declarations that the
tests compile and run; and that every block of shell commands is marked
<!-- commands: PLATFORM --> for a platform whose test runs the guide's
commands (guide_commands_PLATFORM in tests/consumers/CMakeLists.txt,
through guide_commands.py), so that the guide gives no command the tests
do not run.  Usage: check_guide.py GUIDE REPOSITORY"""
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
    failures += check_commands(guide_path, guide, pathlib.Path(repository))
    return 1 if failures else 0


def check_commands(guide_path, guide, repository):
    tests = (repository / "tests/consumers/CMakeLists.txt").read_text(encoding="utf-8")
    failures = 0
    for match in re.finditer(r"```sh\n", guide):
        before = guide[:match.start()].rstrip("\n").rsplit("\n", 1)[-1]
        marker = re.fullmatch(r"<!-- commands: (\S+) -->", before)
        line = guide.count("\n", 0, match.start()) + 1
        if not marker:
            print(f"{guide_path}:{line}: a block of commands that no test runs")
            failures += 1
        elif f"guide_commands_{marker.group(1)}" not in tests:
            print(f"{guide_path}:{line}: no test runs the commands for {marker.group(1)}")
            failures += 1
        else:
            print(f"{guide_path}:{line}: the commands for {marker.group(1)} are run by a test")
    return failures


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
