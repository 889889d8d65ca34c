/* print_result.h -- the one-line report that every example host prints:
 * "frames 118, frame rate 25, 5 marks: 1 1 0; 1 2 24; ..." */
#ifndef PRINT_RESULT_H
#define PRINT_RESULT_H

#include <stdio.h>

#include "parse_qvm_call.h"

static void print_result(const ParseQVMResult *result) {
  int32_t i;
  printf("frames %lu, frame rate %ld, %ld marks:",
         (unsigned long)result->frame_count, (long)result->frame_rate,
         (long)result->mark_count);
  for (i = 0; i < result->mark_count; ++i) {
    printf("%s %ld %ld %lu", i == 0 ? "" : ";", (long)result->marks[3 * i],
           (long)result->marks[3 * i + 1],
           (unsigned long)(uint32_t)result->marks[3 * i + 2]);
  }
  printf("\n");
}

#endif /* PRINT_RESULT_H */
