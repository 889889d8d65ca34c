"""Runs a host of the bindings on the inputs that a size taken from the file
cannot describe, and checks that it prints the report of the file each
time, within a time limit:

  input_kinds.py streams FILE -- COMMAND...
      the file's bytes through a pipe (/dev/stdin), through a FIFO whose
      writer leaves once it has written them, and through a FIFO whose
      writer holds it open until the host has ended;
  input_kinds.py fifos FILE -- COMMAND...
      the two FIFOs alone (a Windows host under wine, where /dev/stdin
      names the standard input of wine's server rather than the host's);
  input_kinds.py large FILE FOLDER -- COMMAND...
      the file's bytes at the start of a sparse file of more than 2 GiB in
      FOLDER (made for the run and deleted after it).

The report expected is the host's own on FILE itself. COMMAND gets the path
to read as its last argument."""
import os
import pathlib
import subprocess
import sys
import tempfile
import threading

TIME_LIMIT = 120  # seconds for one run of a host: a hang fails the test
LARGE_SIZE = 2**31 + 4096  # past what a signed 32-bit size can hold


def run(command, path, stdin=None, data=None):
    """The host's exit status and output, or None when it does not end."""
    process = subprocess.Popen(command + [str(path)], stdin=stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        output, errors = process.communicate(data, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None
    return process.returncode, output.replace(b"\r\n", b"\n"), errors


class FifoWriter(threading.Thread):
    """Writes data into a FIFO once a reader has opened it; then closes it,
    or, with hold, keeps it open until release()."""

    def __init__(self, fifo, data, hold):
        super().__init__(daemon=True)
        self.fifo, self.data, self.hold = fifo, data, hold
        self.released = threading.Event()

    def run(self):
        try:
            with open(self.fifo, "wb") as stream:
                stream.write(self.data)
                stream.flush()
                if self.hold:
                    self.released.wait()
        except BrokenPipeError:
            pass  # the reader stopped at the end of the list

    def release(self):
        """Lets the writer go, opening the FIFO for reading if no host ever
        did, so that its open returns."""
        self.released.set()
        if self.is_alive():
            descriptor = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK)
            self.join(5)
            os.close(descriptor)
        self.join()


def through_fifo(command, data, hold):
    with tempfile.TemporaryDirectory() as folder:
        fifo = pathlib.Path(folder) / "input.qvm"
        os.mkfifo(fifo)
        writer = FifoWriter(fifo, data, hold)
        writer.start()
        try:
            return run(command, fifo)
        finally:
            writer.release()


def streams(command, data):
    yield "a pipe (/dev/stdin)", run(command, "/dev/stdin", subprocess.PIPE, data)
    yield from fifos(command, data)


def fifos(command, data):
    yield "a FIFO whose writer has left", through_fifo(command, data, hold=False)
    yield "a FIFO whose writer stays open", through_fifo(command, data, hold=True)


def large(command, data, folder):
    path = pathlib.Path(folder) / "large.qvm"
    try:
        with open(path, "wb") as file:
            file.write(data)
            file.truncate(LARGE_SIZE)
        yield f"a file of {LARGE_SIZE} bytes", run(command, path)
    finally:
        path.unlink(missing_ok=True)


def main(argv):
    split = argv.index("--")
    kind, file, *rest = argv[1:split]
    command = argv[split + 1:]
    data = pathlib.Path(file).read_bytes()
    expected = run(command, file)
    if expected is None or expected[0] != 0:
        print(f"the host fails on {file} itself: {expected}")
        return 1
    print(f"on {file}: {expected[1].decode().strip()}")
    cases = {"streams": streams, "fifos": fifos, "large": large}[kind](command, data, *rest)
    failures = 0
    for name, outcome in cases:
        if outcome is None:
            print(f"{name}: FAILED, the host did not end within {TIME_LIMIT} s")
            failures += 1
        elif outcome[:2] != expected[:2]:
            print(f"{name}: FAILED, exit status {outcome[0]}, printed "
                  f"{outcome[1].decode()!r}, errors {outcome[2].decode()!r}")
            failures += 1
        else:
            print(f"{name}: the same report")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
