"""_ParseQVM from Python, through ctypes.

    from parse_qvm import Library
    result = Library().parse("clip.qvm")      # or Library("path/to/_ParseQVM.so.1")
    result.frame_count, result.frame_rate, result.marks

The array for the results is sized for the file, a pipe or other stream is
read once, the frame count is unsigned, and a file the library rejects
raises ParseQVMError.
"""

import ctypes
import os
import re
import stat
import sys
from typing import List, NamedTuple, Optional

__all__ = ["Library", "Mark", "ParseQVMError", "Result", "max_marks"]

# The C declaration: int32_t ParseQVM(const char *path, int32_t *out,
# int32_t out_len), cdecl. ctypes.CDLL calls with cdecl on 32-bit Windows.
PARSE_QVM_TYPE = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p,
                                  ctypes.POINTER(ctypes.c_int32), ctypes.c_int32)

# Room for this many marks in the first call on a file, and in the one call
# on a stream (12 MiB of array).
FIRST_ROOM = 1_048_576
# The most marks an out_len of type int32_t has room for.
MOST_MARKS = (2**31 - 1 - 2) // 3
# Element 0 is written only on success. A value still there after a call on
# a regular file is checked by a second call with the other pre-fill: a
# value left in place by both was not written.
FILL_FIRST = -1
FILL_SECOND = 0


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
    return "_ParseQVM.dll" if sys.platform == "win32" else "_ParseQVM.so.1"


def default_library_candidates() -> List[str]:
    """Where Library() looks when it is given no library, in this order: the
    file that the environment variable PARSEQVM_LIBRARY names; the library
    of the release archive this module came in, two folders up
    (lib/_ParseQVM.so.1 on Linux; x64/ or x86/_ParseQVM.dll on Windows, by
    the process's pointer size); then the bare name, which the system's
    loader looks up (LD_LIBRARY_PATH and its cache on Linux; the
    application's folder, the system folders and PATH on Windows)."""
    candidates = []
    if os.environ.get("PARSEQVM_LIBRARY"):
        candidates.append(os.environ["PARSEQVM_LIBRARY"])
    archive = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if sys.platform == "win32":
        bundled = os.path.join(archive, "x64" if ctypes.sizeof(ctypes.c_void_p) == 8 else "x86",
                               "_ParseQVM.dll")
    else:
        bundled = os.path.join(archive, "lib", "_ParseQVM.so.1")
    if os.path.isfile(bundled):
        candidates.append(bundled)
    candidates.append(default_library_name())
    return candidates


def max_marks(file_size: int) -> int:
    """The most marks a file of file_size bytes can hold: each needs a group
    header of six numbers, each a digit with a blank or sign before it."""
    return min(file_size // 12 + 1, MOST_MARKS)


def regular_file_size(path) -> Optional[int]:
    """The size in bytes when path names a regular file; None for anything
    else (a pipe, a FIFO, a device, standard input, no file at all), which
    may be read only once. On Windows a name in the device namespace
    (\\\\.\\, as \\\\.\\pipe\\NAME) is not asked about: the question opens
    it, and a pipe instance opened to ask is gone."""
    if sys.platform == "win32" and re.match(r"[\\/]{2}\.[\\/]", os.fsdecode(os.fspath(path))):
        return None
    try:
        info = os.stat(path)
    except (OSError, ValueError):
        return None
    return info.st_size if stat.S_ISREG(info.st_mode) else None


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


def load_library(candidates: List[str]) -> ctypes.CDLL:
    """The first of the candidates that loads; OSError naming each one's
    error when none does."""
    errors = []
    for candidate in candidates:
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(f"{candidate}: {error}")
    raise OSError("cannot load _ParseQVM: " + "; ".join(errors))


class Library:
    """A loaded _ParseQVM. `library` is a path or a name that the system's
    loader finds (with none, the first of default_library_candidates() that
    loads); `function` is any callable of PARSE_QVM_TYPE instead."""

    def __init__(self, library: Optional[str] = None, function=None):
        if function is None:
            self._dll = load_library([library] if library else default_library_candidates())
            function = self._dll.ParseQVM
            function.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32),
                                 ctypes.c_int32]
            function.restype = ctypes.c_int32
        self._function = function

    def _try(self, path: bytes, marks: int, fill: int) -> Optional[Result]:
        """One call with room for `marks` marks, element 0 (and 1) pre-set to
        `fill`. Element 0 is written only on success, so a changed element
        0, or any mark, is a success; an unchanged one is a failure, unless
        the real frame count equals `fill`."""
        out_len = 2 + 3 * marks
        try:
            out = (ctypes.c_int32 * out_len)()
        except MemoryError:
            return None
        out[0] = out[1] = fill
        count = self._function(path, out, out_len)
        if count <= 0 and out[0] == fill:
            return None
        return Result(frame_count=out[0] & 0xFFFFFFFF, frame_rate=out[1],
                      marks=[Mark(out[2 + 3 * n], out[3 + 3 * n], out[4 + 3 * n] & 0xFFFFFFFF)
                             for n in range(count)])

    def parse(self, path) -> Result:
        """A regular file is read at most twice: first with room for as many
        marks as it can hold, at most FIRST_ROOM; when that is not a
        success, once more with room for all it can hold and the other
        pre-fill, which tells a frame count equal to the first pre-fill from
        a failure. Anything else is read once, with room for FIRST_ROOM
        marks: a stream cannot be read again, and a pipe whose writer stays
        open has no end to copy up to."""
        encoded = encode_path(path)
        size = regular_file_size(path)
        if size is None:
            result = self._try(encoded, FIRST_ROOM, FILL_FIRST)
        else:
            bound = max_marks(size)
            result = (self._try(encoded, min(bound, FIRST_ROOM), FILL_FIRST)
                      or self._try(encoded, bound, FILL_SECOND))
        if result is None:
            raise ParseQVMError(f"{os.fsdecode(encoded)}: rejected")
        return result
