#include "framemap/byte_source.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace parseqvm {

#if defined(_WIN32)

FileByteSource::~FileByteSource() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool FileByteSource::open(const char* path) {
  // The sharing of the C runtime's own open: other handles may read and
  // write the file while it is read. A folder cannot be opened this way.
  HANDLE handle =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle;
  return true;
}

std::size_t FileByteSource::read(unsigned char* buffer, std::size_t capacity) {
  if (failed_) return 0;
  // ReadFile takes a 32-bit count; a shorter read is an ordinary result.
  constexpr std::size_t kLargestRead = std::size_t{1} << 30;
  const DWORD wanted =
      static_cast<DWORD>(capacity < kLargestRead ? capacity : kLargestRead);
  DWORD got = 0;
  if (ReadFile(handle_, buffer, wanted, &got, nullptr)) return got;
  // A pipe whose writer has gone is at its end, not in error.
  const DWORD error = GetLastError();
  if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) failed_ = true;
  return 0;
}

#else

FileByteSource::~FileByteSource() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool FileByteSource::open(const char* path) {
  int descriptor;
  do {
    descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  descriptor_ = descriptor;
  return true;
}

std::size_t FileByteSource::read(unsigned char* buffer, std::size_t capacity) {
  if (failed_) return 0;
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal that arrived before any byte did interrupts nothing.
    if (errno != EINTR) break;
  }
  failed_ = true;
  return 0;
}

#endif

bool FileByteSource::failed() const { return failed_; }

}  // namespace parseqvm
