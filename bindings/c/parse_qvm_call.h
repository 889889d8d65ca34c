/* parse_qvm_call.h -- one way for a C host to call ParseQVM with enough
 * room for every mark and to tell success from failure exactly.
 *
 * Include it after parse_qvm.h (load-time linking) or after declaring
 * PARSEQVM_CALL_FUNCTION as the looked-up ParseQVMFunction pointer
 * (run-time linking). */
#ifndef PARSE_QVM_CALL_H
#define PARSE_QVM_CALL_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "parse_qvm.h"

typedef struct ParseQVMResult {
  uint32_t frame_count; /* unsigned: may pass 2^31 */
  int32_t frame_rate;   /* as the file writes it, no unit */
  int32_t mark_count;
  /* id_first, id_second (signed) and start_frame (a frame number, read as
   * unsigned like the frame count) per mark; free() it. */
  int32_t *marks;
} ParseQVMResult;

/* The most marks a file of `size` bytes can hold: each needs a group header
 * of six numbers, each a digit with a blank or sign before it. */
static long parse_qvm_max_marks(long size) { return size / 12 + 1; }

static long parse_qvm_file_size(const char *path) {
  long size = -1;
  FILE *file = fopen(path, "rb");
  if (file == NULL) return -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  fclose(file);
  return size;
}

static void parse_qvm_fill(int32_t *out, int32_t out_len, int32_t value) {
  int32_t i;
  for (i = 0; i < out_len; ++i) out[i] = value;
}

/* Returns 1 and fills *result on success, 0 on failure. */
static int parse_qvm_call(ParseQVMFunction parse, const char *path,
                          ParseQVMResult *result) {
  long marks = 16;
  for (;;) {
    long size = parse_qvm_file_size(path);
    long max_marks = parse_qvm_max_marks(size < 0 ? 0 : size);
    int32_t out_len;
    int32_t *out;
    int32_t count;
    int written;
    int header_read;
    if (marks > max_marks) marks = max_marks;
    if (marks > (INT32_MAX - 2) / 3) marks = (INT32_MAX - 2) / 3;
    out_len = (int32_t)(2 + 3 * marks);
    out = (int32_t *)malloc((size_t)out_len * sizeof *out);
    if (out == NULL) return 0;
    /* Element 0 is written only on success. Any pre-filled value may also
     * be a real result, so a value still there is checked by a second call
     * with another pre-fill: a value left in place by both was not
     * written. */
    parse_qvm_fill(out, out_len, -1);
    count = parse(path, out, out_len);
    written = count > 0 || out[0] != -1;
    header_read = out[1] != -1;
    if (!written) {
      parse_qvm_fill(out, out_len, 0);
      count = parse(path, out, out_len);
      written = count > 0 || out[0] != 0;
      header_read = header_read || out[1] != 0;
    }
    if (written) {
      result->frame_count = (uint32_t)out[0];
      result->frame_rate = out[1];
      result->mark_count = count;
      result->marks = out;
      /* The marks start at element 2; move them to the front. */
      {
        int32_t i;
        for (i = 0; i < 3 * count; ++i) out[i] = out[i + 2];
      }
      return 1;
    }
    free(out);
    /* A file rejected before its frame rate was written cannot be helped by
     * more room; nor can a call that already had room for every mark the
     * file can hold (a read error, too many pictures). */
    if (!header_read || marks >= max_marks || marks >= (INT32_MAX - 2) / 3)
      return 0;
    marks = marks > max_marks / 16 ? max_marks : marks * 16;
  }
}

#endif /* PARSE_QVM_CALL_H */
