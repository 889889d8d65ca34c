"""Reports each frame-map file named on the command line in one line:
    python3 example.py [--library PATH] FILE..."""
import sys

from parse_qvm import Library, ParseQVMError


def main(argv):
    library = None
    if len(argv) > 2 and argv[1] == "--library":
        library, argv = argv[2], argv[2:]
    parser = Library(library)
    status = 0
    for path in argv[1:]:
        try:
            result = parser.parse(path)
        except ParseQVMError as error:
            print(error, file=sys.stderr)
            status = 1
            continue
        marks = "; ".join(f"{m.id_first} {m.id_second} {m.start_frame}" for m in result.marks)
        print(f"frames {result.frame_count}, frame rate {result.frame_rate}, "
              f"{len(result.marks)} marks:{' ' if marks else ''}{marks}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
