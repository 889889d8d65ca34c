/* A host that loads _ParseQVM while it runs (LoadLibraryA on Windows,
 * dlopen elsewhere), looks up ParseQVM by name and reports each file named
 * after the library on its command line: run_time_host LIBRARY FILE... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "parse_qvm.h"
#include "parse_qvm_call.h"
#include "print_result.h"

static ParseQVMFunction load_parse_qvm(const char *library) {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(library);
  if (module == NULL) return NULL;
  /* GetProcAddress returns a generic function pointer; the cast through
   * void (*)(void) says that the export's real type is ParseQVMFunction. */
  return (ParseQVMFunction)(void (*)(void))GetProcAddress(module, "ParseQVM");
#else
  void *module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  ParseQVMFunction parse;
  if (module == NULL) return NULL;
  /* dlsym returns an object pointer; ISO C has no conversion to a function
   * pointer, so its bytes are copied. */
  {
    void *symbol = dlsym(module, "ParseQVM");
    if (symbol == NULL) return NULL;
    memcpy(&parse, &symbol, sizeof parse);
  }
  return parse;
#endif
}

int main(int argc, char **argv) {
  ParseQVMFunction parse;
  int status = 0;
  int i;
  if (argc < 2) {
    fprintf(stderr, "usage: run_time_host LIBRARY FILE...\n");
    return 2;
  }
  parse = load_parse_qvm(argv[1]);
  if (parse == NULL) {
    fprintf(stderr, "cannot load ParseQVM from %s\n", argv[1]);
    return 2;
  }
  for (i = 2; i < argc; ++i) {
    ParseQVMResult result;
    if (parse_qvm_call(parse, argv[i], &result)) {
      print_result(&result);
      free(result.marks);
    } else {
      fprintf(stderr, "%s: rejected\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
