/* parse_qvm_call.h -- one way for a C host to call ParseQVM with enough
 * room for every mark and to tell success from failure exactly.
 *
 * Include it after parse_qvm.h (load-time linking) or after declaring
 * PARSEQVM_CALL_FUNCTION as the looked-up ParseQVMFunction pointer
 * (run-time linking). On 32-bit Linux, compile with
 * -D_FILE_OFFSET_BITS=64 so that stat sizes files past 2 GiB (without it
 * such a file is taken as a stream, and read once with the stream's room). */
#ifndef PARSE_QVM_CALL_H
#define PARSE_QVM_CALL_H

#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "parse_qvm.h"

typedef struct ParseQVMResult {
  uint32_t frame_count; /* unsigned: may pass 2^31 */
  int32_t frame_rate;   /* as the file writes it, no unit */
  int32_t mark_count;
  /* id_first, id_second (signed) and start_frame (a frame number, read as
   * unsigned like the frame count) per mark; free() it. */
  int32_t *marks;
} ParseQVMResult;

/* Room for this many marks in the first call on a file, and in the one call
 * on a stream (12 MiB of array). */
#define PARSE_QVM_FIRST_ROOM 1048576
/* The most marks an out_len of type int32_t has room for. */
#define PARSE_QVM_MOST_MARKS ((INT32_MAX - 2) / 3)

/* The most marks a file of `size` bytes can hold: each needs a group header
 * of six numbers, each a digit with a blank or sign before it. */
static int64_t parse_qvm_max_marks(int64_t size) {
  int64_t marks = size / 12 + 1;
  return marks < PARSE_QVM_MOST_MARKS ? marks : PARSE_QVM_MOST_MARKS;
}

#if defined(_WIN32)
/* Whether path begins with \\.\ (or //./): the device namespace of named
 * pipes and devices, where asking about a name may already open it. */
static int parse_qvm_device_namespace(const char *path) {
  return (path[0] == '\\' || path[0] == '/') &&
         (path[1] == '\\' || path[1] == '/') && path[2] == '.' &&
         (path[3] == '\\' || path[3] == '/');
}
#endif

/* 1 and the size in bytes (64 bits on every system) when path names a
 * regular file; 0 for anything else (a pipe, a FIFO, a device, standard
 * input, no file at all), which may be read only once. */
static int parse_qvm_regular_file_size(const char *path, int64_t *size) {
#if defined(_WIN32)
  struct _stati64 info;
  if (parse_qvm_device_namespace(path) || _stati64(path, &info) != 0 ||
      (info.st_mode & _S_IFMT) != _S_IFREG)
    return 0;
#else
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
#endif
  *size = (int64_t)info.st_size;
  return 1;
}

/* One call with room for `marks` marks, element 0 (and 1) pre-set to `fill`.
 * Element 0 is written only on success, so a changed element 0, or any
 * mark, is a success; an unchanged one is a failure, unless the real frame
 * count equals `fill`. Returns 1 and fills *result on success. */
static int parse_qvm_try(ParseQVMFunction parse, const char *path,
                         int64_t marks, int32_t fill, ParseQVMResult *result) {
  int32_t out_len = (int32_t)(2 + 3 * marks);
  int32_t *out;
  int32_t count;
  int32_t i;
  /* On a 32-bit system the bytes of the largest array pass SIZE_MAX. */
  if ((uint64_t)out_len > SIZE_MAX / sizeof *out) return 0;
  out = (int32_t *)malloc((size_t)out_len * sizeof *out);
  if (out == NULL) return 0;
  out[0] = fill;
  out[1] = fill;
  count = parse(path, out, out_len);
  if (count <= 0 && out[0] == fill) {
    free(out);
    return 0;
  }
  result->frame_count = (uint32_t)out[0];
  result->frame_rate = out[1];
  result->mark_count = count;
  result->marks = out;
  /* The marks start at element 2; move them to the front. */
  for (i = 0; i < 3 * count; ++i) out[i] = out[i + 2];
  return 1;
}

/* Returns 1 and fills *result on success, 0 on failure.
 *
 * A regular file is read at most twice: first with room for as many marks
 * as it can hold, at most PARSE_QVM_FIRST_ROOM; when that is not a
 * success, once more with room for all it can hold and the other pre-fill,
 * which tells a frame count equal to the first pre-fill from a failure.
 * Anything else is read once, with room for PARSE_QVM_FIRST_ROOM marks: a
 * stream cannot be read again, and a pipe whose writer stays open has no
 * end to copy up to. */
static int parse_qvm_call(ParseQVMFunction parse, const char *path,
                          ParseQVMResult *result) {
  int64_t size = 0;
  int64_t bound;
  int64_t first;
  if (!parse_qvm_regular_file_size(path, &size))
    return parse_qvm_try(parse, path, PARSE_QVM_FIRST_ROOM, -1, result);
  bound = parse_qvm_max_marks(size);
  first = bound < PARSE_QVM_FIRST_ROOM ? bound : PARSE_QVM_FIRST_ROOM;
  return parse_qvm_try(parse, path, first, -1, result) ||
         parse_qvm_try(parse, path, bound, 0, result);
}

#endif /* PARSE_QVM_CALL_H */
