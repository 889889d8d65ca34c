// _ParseQVM from C#: the P/Invoke declaration and a reader that sizes the
// array for the file, tells success from failure and keeps the frame count
// unsigned.
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace ParseQVMLibrary
{
    public static class NativeMethods
    {
        // int32_t ParseQVM(const char *path, int32_t *out, int32_t out_len),
        // cdecl. The path goes as an 8-bit string: the system code page on
        // Windows (a name outside it throws rather than turn into '?'),
        // UTF-8 on Mono elsewhere. On Linux a dllmap in the host's .config
        // file leads Mono from _ParseQVM.dll to _ParseQVM.so.1.
        [DllImport("_ParseQVM.dll", EntryPoint = "ParseQVM",
                   CallingConvention = CallingConvention.Cdecl,
                   CharSet = CharSet.Ansi, BestFitMapping = false,
                   ThrowOnUnmappableChar = true)]
        public static extern int ParseQVM(string path, [Out] int[] output,
                                          int outputLength);
    }

    public struct Mark
    {
        public int IdFirst;
        public int IdSecond;
        public uint StartFrame;  // a frame number: unsigned like the frame count
    }

    public sealed class Result
    {
        public uint FrameCount;  // unsigned: an int turns negative past 2^31
        public int FrameRate;    // as the file writes it; no unit
        public Mark[] Marks;
    }

    public static class Reader
    {
        // Room for this many marks in the first call on a file, and in the
        // one call on a stream (12 MiB of array).
        public const long FirstRoom = 1048576;
        // The most marks an outputLength of type int has room for.
        public const long MostMarks = (int.MaxValue - 2) / 3;

        // The most marks a file of `size` bytes can hold: each needs a group
        // header of six numbers, each a digit with a blank or sign before it.
        public static long MaxMarks(long size) { return Math.Min(size / 12 + 1, MostMarks); }

        // The size in bytes when path names a regular file; -1 for anything
        // else (a pipe, a FIFO, a device, standard input, no file at all),
        // which may be read only once. FileInfo cannot tell a FIFO from a
        // regular file on Mono, so a file of size 0 (every FIFO and
        // character device) and a link (which may lead to a pipe, as
        // /dev/stdin does) count as streams too.
        public static long RegularFileSize(string path)
        {
            // On Windows, a name in the device namespace (\\.\, as
            // \\.\pipe\NAME) may be opened by the question itself.
            if (Path.DirectorySeparatorChar == '\\' && path.Length >= 4
                && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.'
                && IsSeparator(path[3]))
                return -1;
            try
            {
                var info = new FileInfo(path);
                const FileAttributes notRegular = FileAttributes.Directory
                    | FileAttributes.Device | FileAttributes.ReparsePoint;
                if (!info.Exists || (info.Attributes & notRegular) != 0) return -1;
                return info.Length > 0 ? info.Length : -1;
            }
            catch (Exception error) when (error is IOException
                || error is UnauthorizedAccessException || error is ArgumentException
                || error is NotSupportedException)
            {
                return -1;
            }
        }

        static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

        // The results, or null when the library rejects the file.
        //
        // A regular file is read at most twice: first with room for as many
        // marks as it can hold, at most FirstRoom; when that is not a
        // success, once more with room for all it can hold and the other
        // pre-fill, which tells a frame count equal to the first pre-fill
        // from a failure. Anything else is read once, with room for
        // FirstRoom marks: a stream cannot be read again, and a pipe whose
        // writer stays open has no end to copy up to.
        public static Result Parse(string path)
        {
            long size = RegularFileSize(path);
            if (size < 0) return TryParse(path, FirstRoom, -1);
            long bound = MaxMarks(size);
            return TryParse(path, Math.Min(bound, FirstRoom), -1)
                ?? TryParse(path, bound, 0);
        }

        // One call with room for `marks` marks, element 0 (and 1) pre-set to
        // `fill`. Element 0 is written only on success, so a changed element
        // 0, or any mark, is a success; an unchanged one is a failure,
        // unless the real frame count equals `fill`.
        static Result TryParse(string path, long marks, int fill)
        {
            int length = (int)(2 + 3 * marks);
            int[] output;
            try
            {
                output = new int[length];
            }
            catch (OutOfMemoryException)
            {
                return null;
            }
            output[0] = fill;
            output[1] = fill;
            int count = NativeMethods.ParseQVM(path, output, length);
            if (count <= 0 && output[0] == fill) return null;
            var result = new Result
            {
                FrameCount = unchecked((uint)output[0]),
                FrameRate = output[1],
                Marks = new Mark[count]
            };
            for (int n = 0; n < count; ++n)
            {
                result.Marks[n] = new Mark
                {
                    IdFirst = output[2 + 3 * n],
                    IdSecond = output[3 + 3 * n],
                    StartFrame = unchecked((uint)output[4 + 3 * n])
                };
            }
            return result;
        }
    }
}
