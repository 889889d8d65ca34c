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
        // Room for this many marks in the first call.
        const long FirstGuess = 16;

        // The most marks a file of `size` bytes can hold: each needs a group
        // header of six numbers, each a digit with a blank or sign before it.
        public static long MaxMarks(long size) { return size / 12 + 1; }

        // The results, or null when the library rejects the file.
        public static Result Parse(string path)
        {
            long marks = FirstGuess;
            for (;;)
            {
                long limit = File.Exists(path) ? MaxMarks(new FileInfo(path).Length) : 0;
                marks = Math.Min(Math.Min(marks, limit), (int.MaxValue - 2) / 3);
                int length = (int)(2 + 3 * marks);
                // Element 0 is written only on success; a value still there
                // is checked by a second call with another pre-fill.
                int[] output = Filled(length, -1);
                int count = NativeMethods.ParseQVM(path, output, length);
                bool written = count > 0 || output[0] != -1;
                bool headerRead = output[1] != -1;
                if (!written)
                {
                    output = Filled(length, 0);
                    count = NativeMethods.ParseQVM(path, output, length);
                    written = count > 0 || output[0] != 0;
                    headerRead = headerRead || output[1] != 0;
                }
                if (written)
                {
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
                // More room helps only a file whose header was read and that
                // may hold more marks than there was room for.
                if (!headerRead || marks >= limit || marks >= (int.MaxValue - 2) / 3)
                    return null;
                marks *= 16;
            }
        }

        static int[] Filled(int length, int value)
        {
            var array = new int[length];
            for (int i = 0; i < length; ++i) array[i] = value;
            return array;
        }
    }
}
