"""Tests of bindings/python/parse_qvm.py: through the built library on real
files, and with stand-in functions for what no small file can show (a frame
count past 2^31, the pre-fill value as a real result, a call that fails
after the header)."""
import ctypes
import os
import pathlib
import tempfile
import unittest

import parse_qvm

EXAMPLES = pathlib.Path(os.environ["PARSEQVM_EXAMPLES_DIR"])
HERE = pathlib.Path(__file__).parent


def stand_in(behaviour):
    """A PARSE_QVM_TYPE function that runs behaviour(out, out_len) -> result
    and records each call's out_len."""
    calls = []

    def function(path, out, out_len):
        calls.append(out_len)
        return behaviour(out, out_len)

    return parse_qvm.PARSE_QVM_TYPE(function), calls


class ThroughTheLibrary(unittest.TestCase):
    def setUp(self):
        self.library = parse_qvm.Library(os.environ["PARSEQVM_LIBRARY"])

    def test_segments(self):
        result = self.library.parse(EXAMPLES / "segments.qvm")
        self.assertEqual((result.frame_count, result.frame_rate), (118, 25))
        self.assertEqual(result.marks[1], parse_qvm.Mark(1, 2, 24))
        self.assertEqual(len(result.marks), 5)

    def test_many_marks(self):
        result = self.library.parse(HERE / "many-marks.qvm")
        self.assertEqual(len(result.marks), 40)
        self.assertEqual(result.marks[-1], parse_qvm.Mark(40, 1, 62))

    def test_rejected_files_raise(self):
        for path in (EXAMPLES / "version-2.qvm", HERE / "no-such-file.qvm"):
            with self.subTest(path=path.name), self.assertRaises(parse_qvm.ParseQVMError):
                self.library.parse(path)

    def test_no_marks_is_success(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "plain.qvm"
            path.write_bytes(b"QuorvelFrameMap\n1\nField_Operation=1\nFrame_Rate=30\n2\n2\n2\n9\n")
            result = self.library.parse(path)
        self.assertEqual(result.marks, [])
        self.assertEqual(result.frame_rate, 30)

    def test_no_library_given_finds_the_one_the_environment_names(self):
        result = parse_qvm.Library().parse(EXAMPLES / "segments.qvm")
        self.assertEqual(result.frame_count, 118)

    def test_bytes_path(self):
        result = self.library.parse(os.fsencode(EXAMPLES / "crlf.qvm"))
        self.assertEqual(result.frame_count, 30)


class WithStandIns(unittest.TestCase):
    path = EXAMPLES / "segments.qvm"

    def test_frame_count_is_unsigned(self):
        def behaviour(out, out_len):
            out[1] = 25
            out[0] = -2  # 4294967294 frames, as the array's int32 holds it
            return 0

        function, _ = stand_in(behaviour)
        result = parse_qvm.Library(function=function).parse(self.path)
        self.assertEqual(result.frame_count, 4294967294)

    def test_a_result_equal_to_the_pre_fill_is_seen(self):
        # 4294967295 frames is -1 in the array, the first pre-fill.
        def behaviour(out, out_len):
            out[1] = -1
            out[0] = -1
            return 0

        function, calls = stand_in(behaviour)
        result = parse_qvm.Library(function=function).parse(self.path)
        self.assertEqual((result.frame_count, result.frame_rate), (4294967295, -1))
        self.assertEqual(len(calls), 2)

    def test_a_regular_file_is_read_at_most_twice(self):
        # The first call's room is the bound of the file's size, at most
        # FIRST_ROOM; the second has room for the whole bound.
        function, calls = stand_in(lambda out, out_len: 0)
        with tempfile.TemporaryDirectory() as folder:
            cases = ((12_000, 1001, 1001),  # at most 1001 marks: both calls
                     (24_000_000, parse_qvm.FIRST_ROOM, 2_000_001))
            for size, first, second in cases:
                with self.subTest(size=size):
                    path = pathlib.Path(folder) / "big.qvm"
                    with open(path, "wb") as file:
                        file.truncate(size)
                    calls.clear()
                    with self.assertRaises(parse_qvm.ParseQVMError):
                        parse_qvm.Library(function=function).parse(path)
                    self.assertEqual(calls, [2 + 3 * first, 2 + 3 * second])

    def test_a_stream_is_read_once(self):
        # A FIFO and a pipe: one call, room for FIRST_ROOM marks, whatever
        # it gives.
        function, calls = stand_in(lambda out, out_len: 0)
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        self.addCleanup(os.close, write_end)
        with tempfile.TemporaryDirectory() as folder:
            fifo = pathlib.Path(folder) / "stream.qvm"
            os.mkfifo(fifo)
            for path in (fifo, f"/dev/fd/{read_end}"):
                with self.subTest(path=path):
                    calls.clear()
                    with self.assertRaises(parse_qvm.ParseQVMError):
                        parse_qvm.Library(function=function).parse(path)
                    self.assertEqual(calls, [2 + 3 * parse_qvm.FIRST_ROOM])


if __name__ == "__main__":
    unittest.main()
