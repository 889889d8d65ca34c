/*
 * Gives the rest of the tool one set of calls for arguments, files, pipes, threads and terminal
 * output, written once for Windows and once for POSIX systems. Names and text are UTF-8 at this
 * boundary: the Windows half converts them to UTF-16 for the system, and the other half passes the
 * bytes on unchanged. Reads and writes work on plain descriptors, so a file, standard input and a
 * pipe are handled alike. Most failures come back as a return value, which the caller has to
 * check.
 */
#include "platform.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
// windows.h first: the other headers rest on its declarations.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qvminfo {
namespace {

// Takes the result of an open call directly, so a null `file` means the open failed.
bool write_to_file(std::FILE* file, const std::string& text) {
  if (file == nullptr) return false;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may reach the disk only now, and a full disk can show up here.
  return std::fclose(file) == 0 && written;
}

}  // namespace

#if defined(_WIN32)

std::wstring widen(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before the
  // call. The first call below only measures; the second converts.
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

std::string narrow(const wchar_t* text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length includes the terminating zero because -1 was passed: "ab" gives 3, an empty string
  // 1, and a failure 0.
  if (length <= 1) return std::string();
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr,
                      nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

namespace {

void write_to(DWORD handle_number, std::FILE* stream, const std::string& text) {
  const HANDLE handle = GetStdHandle(handle_number);
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console. A console is given UTF-16, so that its code page
  // does not matter; a file or pipe gets the UTF-8 bytes as they are.
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // WriteConsoleW goes round the stdio buffer, so text still waiting there has to go out first
    // to keep its place.
    std::fflush(stream);
    const std::wstring wide = widen(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                  &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

// Ignores argv, which holds the arguments in the ANSI code page and can have lost characters, and
// splits the wide command line again. The loop starts at 1 to leave out the program's name.
std::vector<std::string> arguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> result;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return result;
  for (int n = 1; n < count; ++n) result.push_back(narrow(wide[n]));
  LocalFree(wide);
  return result;
}

int open_for_reading(const std::string& name) {
  // Without _O_BINARY the C runtime would turn "\r\n" into "\n" and take a Ctrl-Z byte as the end
  // of the file, which would shift offsets.
  return _wopen(widen(name).c_str(), _O_RDONLY | _O_BINARY);
}

int standard_input() {
  // Descriptor 0 starts in text mode, with the same translation that _O_BINARY turns off for named
  // files.
  _setmode(0, _O_BINARY);
  return 0;
}

long read_some(int descriptor, unsigned char* buffer, std::size_t capacity) {
  // _read takes an unsigned count and returns an int, so one call is held to 2^30 bytes. The
  // caller may get fewer bytes than it asked for: 0 is the end of the input, and a negative value
  // is an error.
  constexpr std::size_t kLargestRead = std::size_t{1} << 30;
  return _read(
      descriptor, buffer,
      static_cast<unsigned>(capacity < kLargestRead ? capacity : kLargestRead));
}

void close_descriptor(int descriptor) { _close(descriptor); }

bool write_file(const std::string& name, const std::string& text) {
  return write_to_file(_wfopen(widen(name).c_str(), L"wb"), text);
}

bool make_pipe(int& read_end, int& write_end) {
  int ends[2];
  // Asks for a 65536-byte pipe; a writer waits once it is full. _O_NOINHERIT keeps the ends out of
  // child processes, where an open copy of the writing end would hold back the end of input.
  if (_pipe(ends, 1u << 16, _O_BINARY | _O_NOINHERIT) != 0) return false;
  read_end = ends[0];
  write_end = ends[1];
  return true;
}

bool write_all(int descriptor, const unsigned char* bytes, std::size_t count) {
  constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
  // One _write may take only part of the bytes, so the loop goes on from where it stopped. On
  // false, some of the bytes may already have been written.
  while (count > 0) {
    const int written = _write(
        descriptor, bytes,
        static_cast<unsigned>(count < kLargestWrite ? count : kLargestWrite));
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

namespace {

// Fits a plain `void (*)(void*)` to the signature and calling convention that CreateThread
// requires.
DWORD WINAPI run_task(void* task) {
  const Thread::Task& started = *static_cast<const Thread::Task*>(task);
  started.run(started.argument);
  return 0;
}

}  // namespace

bool Thread::start(void (*run)(void*), void* argument) {
  // Kept in a member because the new thread reads it through a pointer, perhaps after start() has
  // returned. The Thread object must therefore stay in place until join().
  task_ = {run, argument};
  handle_ = CreateThread(nullptr, 0, run_task, &task_, 0, nullptr);
  return handle_ != nullptr;
}

void Thread::join() {
  if (handle_ == nullptr) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  // Makes a second join() return at once instead of waiting on a closed handle.
  handle_ = nullptr;
}

bool is_directory(const std::string& name) {
  std::error_code error;
  // The overload with an error code does not throw for a path that is missing or cannot be
  // examined; the answer is then false.
  return std::filesystem::is_directory(std::filesystem::path(widen(name)),
                                       error);
}

std::optional<std::uintmax_t> file_size(const std::string& name) {
  std::error_code error;
  const std::uintmax_t size =
      std::filesystem::file_size(std::filesystem::path(widen(name)), error);
  if (error) return std::nullopt;
  return size;
}

// Converts a UTF-8 name to the ANSI code page, or gives nothing when some character has no
// equivalent there, since the changed name would stand for another file.
std::optional<std::string> name_for_library(const std::string& name) {
  const std::wstring wide = widen(name);
  if (wide.empty()) return std::string();
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS stops the system from quietly choosing a similar-looking character, so
  // that such a case sets `lossy`. This call measures and tests; the second one converts.
  const int length = WideCharToMultiByte(
      CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
      nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), ansi.data(), length,
                      nullptr, nullptr);
  return ansi;
}

void write_out(const std::string& text) {
  write_to(STD_OUTPUT_HANDLE, stdout, text);
}

bool both_outputs_are_terminals() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}
void write_err(const std::string& text) {
  write_to(STD_ERROR_HANDLE, stderr, text);
}

#else

std::vector<std::string> arguments(int argc, char** argv) {
  // argc can be 0, and then there is no program name to skip: both ends of the range are argv and
  // the result is empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

int open_for_reading(const std::string& name) {
  int descriptor;
  do {
    descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

int standard_input() { return 0; }

long read_some(int descriptor, unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, capacity);
    // Only an interrupted read is repeated. A count, an end of input (0) or a real error (-1) goes
    // back to the caller.
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

void close_descriptor(int descriptor) { ::close(descriptor); }

bool write_file(const std::string& name, const std::string& text) {
  return write_to_file(std::fopen(name.c_str(), "wb"), text);
}

bool make_pipe(int& read_end, int& write_end) {
  int ends[2];
  // pipe2 sets close-on-exec as the pipe is made, which leaves no moment when another thread's
  // fork and exec could carry the ends into a new program.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  read_end = ends[0];
  write_end = ends[1];
  return true;
}

bool write_all(int descriptor, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    // Nothing was written when EINTR is returned, so `bytes` and `count` stay as they are for the
    // next attempt. After a partial write, say 60 of 100 bytes, the loop goes on with the other
    // 40.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Thread::start(void (*run)(void*), void* argument) {
  try {
    thread_ = std::thread(run, argument);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Thread::join() {
  // Not joinable when it never started or was joined before; calling join() then would throw.
  if (thread_.joinable()) thread_.join();
}

bool is_directory(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(name, error);
}

std::optional<std::uintmax_t> file_size(const std::string& name) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (error) return std::nullopt;
  return size;
}

// File names are plain bytes here, so the name passes unchanged and the result is never empty of a
// value.
std::optional<std::string> name_for_library(const std::string& name) {
  return name;
}

void write_out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool both_outputs_are_terminals() { return isatty(1) == 1 && isatty(2) == 1; }
void write_err(const std::string& text) {
  // stderr is not buffered but stdout may be, so earlier report text is pushed out first.
  // Otherwise a message could appear ahead of the lines it follows when both go to the same place.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

#endif

}  // namespace qvminfo
