"""_ParseQVM from Python, through ctypes.

    from parse_qvm import Library
    result = Library().parse("clip.qvm")      # or Library("path/to/_ParseQVM.so")
    result.frame_count, result.frame_rate, result.marks

The array for the results is sized for the file (and grown when a file
holds more marks than the first guess), the frame count is unsigned, and a
file the library rejects raises ParseQVMError.
"""

import ctypes
import os
import sys
from typing import List, NamedTuple, Optional

__all__ = ["Library", "Mark", "ParseQVMError", "Result", "max_marks"]

# The C declaration: int32_t ParseQVM(const char *path, int32_t *out,
# int32_t out_len), cdecl. ctypes.CDLL calls with cdecl on 32-bit Windows.
PARSE_QVM_TYPE = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p,
                                  ctypes.POINTER(ctypes.c_int32), ctypes.c_int32)

# Room for this many marks in the first call; most files hold a few.
FIRST_GUESS = 16
# Element 0 is written only on success. A value still there after a call is
# checked by a second call with the other pre-fill: a value left in place by
# both was not written.
FILL_FIRST = -1
FILL_SECOND = 0
OUT_LEN_LIMIT = 2**31 - 1


class Mark(NamedTuple):
    id_first: int     # signed, as the file writes it
    id_second: int
    start_frame: int  # a frame number: unsigned like the frame count


class Result(NamedTuple):
    frame_count: int  # unsigned 32 bits: 0 to 4294967295
    frame_rate: int   # as the file writes it; the library gives it no unit
    marks: List[Mark]


class ParseQVMError(Exception):
    """The library rejected the file (see docs/hosts.md for the reasons)."""


def default_library_name() -> str:
    return "_ParseQVM.dll" if sys.platform == "win32" else "_ParseQVM.so"


def max_marks(file_size: int) -> int:
    """The most marks a file of file_size bytes can hold: each needs a group
    header of six numbers, each a digit with a blank or sign before it."""
    return file_size // 12 + 1


def encode_path(path) -> bytes:
    """The path as the library's C runtime opens it: in the system code page
    on Windows (the short 8.3 name when the name has characters outside it),
    the file system encoding elsewhere."""
    if isinstance(path, bytes):
        return path
    path = os.fspath(path)
    if sys.platform != "win32":
        return os.fsencode(path)
    try:
        return path.encode("mbcs", "strict")
    except UnicodeEncodeError:
        kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
        size = kernel32.GetShortPathNameW(path, None, 0)
        buffer = ctypes.create_unicode_buffer(size)
        if size == 0 or kernel32.GetShortPathNameW(path, buffer, size) == 0:
            raise ParseQVMError(f"{path}: the name is outside the system code page "
                                "and the file has no short name")
        return buffer.value.encode("mbcs", "strict")


class Library:
    """A loaded _ParseQVM. `library` is a path or a name that the system's
    loader finds; `function` is any callable of PARSE_QVM_TYPE instead."""

    def __init__(self, library: Optional[str] = None, function=None):
        if function is None:
            self._dll = ctypes.CDLL(library or default_library_name())
            function = self._dll.ParseQVM
            function.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32),
                                 ctypes.c_int32]
            function.restype = ctypes.c_int32
        self._function = function

    def _call(self, path: bytes, out_len: int, fill: int):
        out = (ctypes.c_int32 * out_len)(*([fill] * out_len))
        count = self._function(path, out, out_len)
        return count, out

    def parse(self, path) -> Result:
        encoded = encode_path(path)
        marks = FIRST_GUESS
        while True:
            try:
                limit = max_marks(os.path.getsize(path))
            except OSError:
                limit = 0
            marks = min(marks, limit, (OUT_LEN_LIMIT - 2) // 3)
            out_len = 2 + 3 * marks
            count, out = self._call(encoded, out_len, FILL_FIRST)
            written = count > 0 or out[0] != FILL_FIRST
            header_read = out[1] != FILL_FIRST
            if not written:
                count, out = self._call(encoded, out_len, FILL_SECOND)
                written = count > 0 or out[0] != FILL_SECOND
                header_read = header_read or out[1] != FILL_SECOND
            if written:
                return Result(frame_count=out[0] & 0xFFFFFFFF, frame_rate=out[1],
                              marks=[Mark(out[2 + 3 * n], out[3 + 3 * n], out[4 + 3 * n] & 0xFFFFFFFF)
                                     for n in range(count)])
            # More room helps only a file whose header was read and that may
            # hold more marks than there was room for.
            if not header_read or marks >= limit or out_len >= OUT_LEN_LIMIT - 2:
                raise ParseQVMError(f"{os.fsdecode(encoded)}: rejected")
            marks *= 16
