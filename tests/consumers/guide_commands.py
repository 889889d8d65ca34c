"""Runs the build and run commands that docs/hosts.md gives for one
platform, as a host developer would type them, in a folder laid out like
the release archive of that platform, and checks that each block of
commands ends by printing the expected report.

A block of commands is a ```sh block right after a line
<!-- commands: PLATFORM -->. Each runs in bash with -e, from the folder.

  guide_commands.py GUIDE PLATFORM FOLDER EXPECTED [--copy SOURCE NAME]...

--copy puts a file or a folder into FOLDER under NAME first."""
import pathlib
import re
import shutil
import subprocess
import sys

BLOCK = re.compile(r"<!-- commands: (\S+) -->\n```sh\n(.*?)```", re.S)


def blocks(guide, platform):
    return [text for name, text in BLOCK.findall(guide) if name == platform]


def main(argv):
    guide_path, platform, folder, expected_path = argv[1:5]
    folder = pathlib.Path(folder)
    copies = argv[5:]
    for index in range(0, len(copies), 3):
        option, source, name = copies[index:index + 3]
        assert option == "--copy", option
        target = folder / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if pathlib.Path(source).is_dir():
            shutil.copytree(source, target, dirs_exist_ok=True)
        else:
            shutil.copy2(source, target)
    expected = pathlib.Path(expected_path).read_text().splitlines()[0]
    found = blocks(pathlib.Path(guide_path).read_text(encoding="utf-8"), platform)
    if not found:
        print(f"{guide_path} gives no commands for {platform}")
        return 1
    failures = 0
    for text in found:
        run = subprocess.run(["bash", "-e", "-c", text], cwd=folder, capture_output=True,
                             text=True, timeout=300)
        lines = run.stdout.replace("\r\n", "\n").strip().splitlines()
        if run.returncode != 0 or not lines or lines[-1] != expected:
            print(f"FAILED in {folder}:\n{text}exit status {run.returncode}\n"
                  f"printed:\n{run.stdout}errors:\n{run.stderr}")
            failures += 1
        else:
            print(f"ran:\n{text}")
    print(f"{len(found) - failures} of {len(found)} blocks for {platform} print the report")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
