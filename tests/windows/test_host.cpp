// A Windows host for the behaviour cases: loads _ParseQVM.dll with
// LoadLibraryA, finds ParseQVM with GetProcAddress, and runs the same table
// of cases as the Linux tests, plus the calls that need a real path of
// their own. On 32-bit Windows it also checks that the export uses the C
// calling convention: the caller removes the arguments.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "parse_qvm.h"
#include "testing/library_loader.h"

namespace {

using parseqvm_tests::BehaviourCase;
using parseqvm_tests::kUntouched;

struct Tally {
  int passed = 0;
  int failed = 0;

  void check(const std::string& name, const std::string& problems) {
    if (problems.empty()) {
      ++passed;
      return;
    }
    ++failed;
    std::printf("FAILED %s: %s\n", name.c_str(), problems.c_str());
  }
};

std::string make_temp_folder() {
  char base[MAX_PATH + 1] = {};
  if (GetTempPathA(MAX_PATH, base) == 0) return "";
  const std::string folder = std::string(base) + "parseqvm-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount());
  return CreateDirectoryA(folder.c_str(), nullptr) ? folder : "";
}

// A path that the call cannot open: the file must stay untouched.
std::string check_unopenable(ParseQVMFunction parse, const std::string& path) {
  std::vector<std::int32_t> out(20, kUntouched);
  const std::int32_t result = parse(path.c_str(), out.data(), 20);
  if (result != 0) return "result " + std::to_string(result);
  for (const std::int32_t element : out) {
    if (element != kUntouched) return "the array was written";
  }
  return "";
}

// The writing end of a named pipe, on a thread of its own: waits for the
// call to open the pipe, sends `bytes`, then either closes at once or keeps
// the pipe open until the call has returned (at most 10 seconds, after which
// it gives up and closes).
class PipeWriter {
 public:
  PipeWriter(const std::string& name, std::string bytes, bool hold)
      : bytes_(std::move(bytes)), hold_(hold) {
    pipe_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND,
                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0,
                             nullptr);
    returned_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (pipe_ != INVALID_HANDLE_VALUE && returned_ != nullptr) {
      thread_ = CreateThread(nullptr, 0, &PipeWriter::run, this, 0, nullptr);
    }
  }
  ~PipeWriter() {
    finish();
    if (returned_ != nullptr) CloseHandle(returned_);
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  bool started() const { return thread_ != nullptr; }
  // Tells the writer that the call has returned and waits for it; true when
  // it still held the pipe open then.
  bool finish() {
    if (thread_ == nullptr) return false;
    SetEvent(returned_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    return !gave_up_;
  }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<PipeWriter*>(self)->write_all();
    return 0;
  }
  void write_all() {
    if (ConnectNamedPipe(pipe_, nullptr) ||
        GetLastError() == ERROR_PIPE_CONNECTED) {
      DWORD wrote = 0;
      WriteFile(pipe_, bytes_.data(), static_cast<DWORD>(bytes_.size()), &wrote,
                nullptr);
      FlushFileBuffers(pipe_);
      if (hold_) {
        gave_up_ = WaitForSingleObject(returned_, 10000) != WAIT_OBJECT_0;
      }
    }
    CloseHandle(pipe_);
  }

  std::string bytes_;
  bool hold_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE returned_ = nullptr;
  HANDLE thread_ = nullptr;
  bool gave_up_ = false;
};

// A file read through a named pipe gives what it gives from disk: at once
// when the writer holds the pipe open after the end value, and to the end
// when the writer closes after a last entry with no line end.
std::string check_pipe(ParseQVMFunction parse, const std::string& bytes,
                       bool hold, std::int32_t result, std::int32_t frames) {
  const std::string name =
      "\\\\.\\pipe\\parseqvm-" + std::to_string(GetCurrentProcessId());
  PipeWriter writer(name, bytes, hold);
  if (!writer.started()) return "cannot create " + name;
  std::vector<std::int32_t> out(20, kUntouched);
  const ULONGLONG start = GetTickCount64();
  const std::int32_t got = parse(name.c_str(), out.data(), 20);
  const ULONGLONG took = GetTickCount64() - start;
  const bool held = writer.finish();
  if (hold) std::printf("the call on a held pipe took %llu ms\n", took);
  if (hold && !held) return "the call waited for the writer to close the pipe";
  if (got != result || out[0] != frames) {
    return "result " + std::to_string(got) + ", frame count " +
           std::to_string(out[0]);
  }
  if (frames == kUntouched) {
    for (const std::int32_t element : out) {
      if (element != kUntouched) return "the array was written";
    }
  }
  return "";
}

#if defined(__i386__)
// Calls `parse` as a cdecl caller does: pushes the three arguments, calls,
// then removes them itself. Returns how far the stack pointer moved across
// all of that, which is 0 exactly when the callee left the arguments on the
// stack for the caller.
std::int32_t stack_drift(ParseQVMFunction parse, const char* path,
                         std::int32_t* out, std::int32_t out_len,
                         std::int32_t& result) {
  std::int32_t drift = 0;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %[len]\n\t"
      "pushl %[out]\n\t"
      "pushl %[path]\n\t"
      "call *%[parse]\n\t"
      "addl $12, %%esp\n\t"
      "movl %%esp, %%edi\n\t"
      "subl %%esi, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=&a"(result), "=&D"(drift)
      : [parse] "b"(parse), [path] "m"(path), [out] "m"(out), [len] "m"(out_len)
      : "esi", "ecx", "edx", "memory", "cc");
  return drift;
}

std::string check_calling_convention(ParseQVMFunction parse,
                                     const std::string& folder) {
  const std::string path = folder + "\\cdecl.qvm";
  if (!parseqvm_tests::write_file(path, parseqvm_tests::example_file(0))) {
    return "cannot write " + path;
  }
  for (int call = 0; call < 10000; ++call) {
    std::vector<std::int32_t> out(20, kUntouched);
    std::int32_t result = 0;
    const std::int32_t drift =
        stack_drift(parse, path.c_str(), out.data(), 20, result);
    if (drift != 0) {
      return "call " + std::to_string(call) + " moved the stack by " +
             std::to_string(drift);
    }
    if (result != 2 || out[0] != 5 || out[1] != 25) {
      return "call " + std::to_string(call) + " gave a wrong result";
    }
  }
  DeleteFileA(path.c_str());
  return "";
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const char* dll = argc > 1 ? argv[1] : "_ParseQVM.dll";
  parseqvm_tests::LoadedLibrary library(dll);
  const ParseQVMFunction parse = library.parse();
  if (parse == nullptr) {
    std::printf("cannot load ParseQVM from %s: %s\n", dll,
                library.error().c_str());
    return 1;
  }
  const std::string folder = make_temp_folder();
  if (folder.empty()) {
    std::printf("no temporary folder\n");
    return 1;
  }

  Tally tally;
  const std::vector<BehaviourCase>& cases = parseqvm_tests::behaviour_cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = folder + "\\case-" + std::to_string(i) + ".qvm";
    tally.check(cases[i].name, parseqvm_tests::run_case(parse, cases[i], path));
    DeleteFileA(path.c_str());
  }
  tally.check("a path that does not exist",
              check_unopenable(parse, folder + "\\no-such-file.qvm"));
  tally.check("a path that names a folder", check_unopenable(parse, folder));
  std::string unterminated = parseqvm_tests::example_file(0);
  while (unterminated.back() == '\n') unterminated.pop_back();
  tally.check("a pipe held open after the end value",
              check_pipe(parse, parseqvm_tests::example_file(0), true, 2, 5));
  tally.check("a pipe closed after a last value with no line end",
              check_pipe(parse, unterminated, false, 2, 5));
  tally.check("a pipe closed with nothing sent",
              check_pipe(parse, "", false, 0, kUntouched));
#if defined(__i386__)
  tally.check("cdecl calls", check_calling_convention(parse, folder));
#endif

  RemoveDirectoryA(folder.c_str());
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}
