// Reports each frame-map file named on the command line in one line.
using System;
using System.Text;
using ParseQVMLibrary;

public static class Example
{
    public static int Main(string[] args)
    {
        int status = 0;
        foreach (string path in args)
        {
            Result result = Reader.Parse(path);
            if (result == null)
            {
                Console.Error.WriteLine(path + ": rejected");
                status = 1;
                continue;
            }
            var line = new StringBuilder();
            line.Append("frames ").Append(result.FrameCount)
                .Append(", frame rate ").Append(result.FrameRate)
                .Append(", ").Append(result.Marks.Length).Append(" marks:");
            for (int n = 0; n < result.Marks.Length; ++n)
            {
                Mark mark = result.Marks[n];
                line.Append(n == 0 ? " " : "; ").Append(mark.IdFirst).Append(' ')
                    .Append(mark.IdSecond).Append(' ').Append(mark.StartFrame);
            }
            Console.WriteLine(line.ToString());
        }
        return status;
    }
}
