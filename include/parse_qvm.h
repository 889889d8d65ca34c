/* parse_qvm.h -- the public interface of the _ParseQVM library.
 *
 * ParseQVM reads a frame-map file and reports, in the caller's array of
 * 32-bit integers:
 *
 *   out[0]        frame count (unsigned), written last and only on success
 *   out[1]        frame rate, copied unchanged from the file's Frame_Rate line
 *   out[2 + 3n]   id_first of segment mark n
 *   out[3 + 3n]   id_second of segment mark n
 *   out[4 + 3n]   start_frame of segment mark n
 *
 * The result is the number of segment marks written, or 0 on any failure.
 * A successful call that finds no mark also returns 0: the caller tells the
 * two apart by out[0], which only a successful call writes. Mark n is written
 * only when out_len >= 5 + 3n; a mark that does not fit fails the call.
 *
 * Calls are independent and may run concurrently from different threads.
 * The function is exported by its plain name and uses the C calling
 * convention (cdecl on 32-bit Windows: the caller pops the arguments).
 *
 * PARSEQVM_VERSION_MAJOR, _MINOR, _PATCH and PARSEQVM_VERSION_STRING give
 * the version this header belongs to. A host built against major version N
 * runs with any library of the same major version. The header needs no
 * other file of the library: a host may copy it alone.
 */
#ifndef PARSE_QVM_H
#define PARSE_QVM_H

#include <stdint.h>

/* The version this header belongs to. The build takes the project's version
 * from these lines, so they are the one place it is written. */
#define PARSEQVM_VERSION_MAJOR 1
#define PARSEQVM_VERSION_MINOR 1
#define PARSEQVM_VERSION_PATCH 0
#define PARSEQVM_VERSION_STRING "1.1.0"

#if defined(_WIN32)
#define PARSEQVM_CALL __cdecl
#else
#define PARSEQVM_CALL
#endif

#if defined(PARSEQVM_BUILDING_LIBRARY)
#if defined(_WIN32)
#define PARSEQVM_API __declspec(dllexport)
#else
#define PARSEQVM_API __attribute__((visibility("default")))
#endif
#else
#define PARSEQVM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* path: zero-terminated 8-bit file name, handed unchanged to the system's
 *       file open (on Windows: in the system code page).
 * out:  the caller's array of out_len elements; nothing outside it is touched.
 * Returns the number of segment marks written, 0 on failure. */
PARSEQVM_API int32_t PARSEQVM_CALL ParseQVM(const char *path, int32_t *out,
                                            int32_t out_len);

/* The type of ParseQVM, for hosts that look it up at run time
 * (dlsym, GetProcAddress). */
typedef int32_t(PARSEQVM_CALL *ParseQVMFunction)(const char *path, int32_t *out,
                                                 int32_t out_len);

#ifdef __cplusplus
}
#endif

#endif /* PARSE_QVM_H */
