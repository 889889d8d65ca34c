/* A host built the way MSVC builds one (MSVC ABI, linked by lld-link against
 * the release's _ParseQVM.lib) but with no C runtime: its entry point is its
 * own and it calls kernel32 alone. It reports segments.qvm, found in the
 * working folder, in the examples' one-line form. */
#include "parse_qvm.h"

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data,
                                              unsigned long size,
                                              unsigned long *written,
                                              void *overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);

static char line[512];
static unsigned long line_length;

static void put_text(const char *text) {
  while (*text != '\0') line[line_length++] = *text++;
}

static void put_number(unsigned long value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) line[line_length++] = digits[--count];
}

static void put_signed(int32_t value) {
  if (value < 0) {
    put_text("-");
    put_number(0ul - (unsigned long)value);
  } else {
    put_number((unsigned long)value);
  }
}

void start(void) {
  int32_t out[32];
  int32_t marks;
  int32_t n;
  unsigned long written;
  out[0] = -1;
  marks = ParseQVM("segments.qvm", out, 32);
  if (marks == 0 && out[0] == -1) ExitProcess(1);
  put_text("frames ");
  put_number((unsigned long)(uint32_t)out[0]);
  put_text(", frame rate ");
  put_signed(out[1]);
  put_text(", ");
  put_number((unsigned long)marks);
  put_text(" marks:");
  for (n = 0; n < marks; ++n) {
    put_text(n == 0 ? " " : "; ");
    put_signed(out[2 + 3 * n]);
    put_text(" ");
    put_signed(out[3 + 3 * n]);
    put_text(" ");
    put_number((unsigned long)(uint32_t)out[4 + 3 * n]);
  }
  put_text("\n");
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, line_length, &written, 0);
  ExitProcess(0);
}
