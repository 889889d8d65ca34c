/* A host that links _ParseQVM when it is built (the import library on
 * Windows, _ParseQVM.so on Linux) and reports each file named on its
 * command line. */
#include <stdio.h>
#include <stdlib.h>

#include "parse_qvm.h"
#include "parse_qvm_call.h"
#include "print_result.h"

int main(int argc, char **argv) {
  int status = 0;
  int i;
  for (i = 1; i < argc; ++i) {
    ParseQVMResult result;
    if (parse_qvm_call(ParseQVM, argv[i], &result)) {
      print_result(&result);
      free(result.marks);
    } else {
      fprintf(stderr, "%s: rejected\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
