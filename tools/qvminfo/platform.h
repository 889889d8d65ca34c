// What differs between Linux and Windows for the tool: its arguments, the
// opening of files by name, output to a console, and loader messages. Every
// name and text inside the tool is UTF-8; on Windows it is converted to and
// from UTF-16 only at these edges, so that any file name works.
#ifndef QVMINFO_PLATFORM_H
#define QVMINFO_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <thread>
#endif

namespace qvminfo {

// The command-line arguments after the program name, as UTF-8 on Windows
// (read as wide strings) and as given elsewhere.
std::vector<std::string> arguments(int argc, char** argv);

// Opens `name` for binary reading and returns its descriptor, or -1 with
// errno set.
int open_for_reading(const std::string& name);

// Standard input's descriptor, put in binary mode on Windows.
int standard_input();

// One system read of up to `capacity` bytes, as the library's own file
// source reads: on a pipe it returns what has arrived rather than wait for
// more. Returns the count, 0 at the end, or -1 with errno set.
long read_some(int descriptor, unsigned char* buffer, std::size_t capacity);

void close_descriptor(int descriptor);

// Writes `text` as the whole of the file `name`, created or replaced.
bool write_file(const std::string& name, const std::string& text);

// A pipe: its two descriptors, or false with errno set.
bool make_pipe(int& read_end, int& write_end);

// Writes all `count` bytes; false when the descriptor refuses them.
bool write_all(int descriptor, const unsigned char* bytes, std::size_t count);

// A function run on a thread of its own. The thread is joined by join() or
// when the object goes.
class Thread {
 public:
  Thread() = default;
  ~Thread() { join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when no thread could be had.
  bool start(void (*run)(void*), void* argument);
  void join();

  // What the thread runs.
  struct Task {
    void (*run)(void*) = nullptr;
    void* argument = nullptr;
  };

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
  Task task_;
#else
  std::thread thread_;
#endif
};

// True when `name` names a directory.
bool is_directory(const std::string& name);

// The size of the file `name`, when it can be told.
std::optional<std::uintmax_t> file_size(const std::string& name);

// `name` as ParseQVM takes it: the bytes themselves outside Windows, the
// system code page on Windows, where a name that it cannot spell has none.
std::optional<std::string> name_for_library(const std::string& name);

// Writes UTF-8 `text` to standard output or standard error: as wide
// characters to a Windows console, as the bytes themselves elsewhere.
void write_out(const std::string& text);
void write_err(const std::string& text);

// True when standard output and standard error both go to a terminal (a
// console on Windows), where a person sees them side by side.
bool both_outputs_are_terminals();

#if defined(_WIN32)
// UTF-8 to UTF-16 and back, for the Windows calls that take wide strings.
std::wstring widen(const std::string& text);
std::string narrow(const wchar_t* text);
#endif

}  // namespace qvminfo

#endif
