#include "library_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform.h"
#else
#include <dlfcn.h>
#endif

namespace qvminfo {

#if defined(_WIN32)

namespace {

// The system's text for the last error, without its line end.
std::string last_error_text() {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? narrow(text) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// The machine that a Windows image is built for, read from its headers:
// the DOS header holds at 0x3C the offset of the PE signature "PE\0\0",
// and the machine is the first field of the file header after it. None
// when the file is no such image.
std::optional<std::uint16_t> image_machine(const std::string& path) {
  std::FILE* file = _wfopen(widen(path).c_str(), L"rb");
  if (file == nullptr) return std::nullopt;
  unsigned char bytes[6] = {};
  auto read_at = [file, &bytes](long offset, std::size_t count) {
    return std::fseek(file, offset, SEEK_SET) == 0 &&
           std::fread(bytes, 1, count, file) == count;
  };
  std::optional<std::uint16_t> machine;
  if (read_at(0, 2) && bytes[0] == 'M' && bytes[1] == 'Z' && read_at(0x3C, 4)) {
    const long pe_offset =
        static_cast<long>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                          static_cast<std::uint32_t>(bytes[3] & 0x7F) << 24);
    if (read_at(pe_offset, 6) && bytes[0] == 'P' && bytes[1] == 'E' &&
        bytes[2] == 0 && bytes[3] == 0) {
      machine = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    }
  }
  std::fclose(file);
  return machine;
}

#if defined(_WIN64)
constexpr std::uint16_t kOwnMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr std::uint16_t kOwnMachine = IMAGE_FILE_MACHINE_I386;
#endif

std::string machine_name(std::uint16_t machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
      return "32-bit (x86)";
    case IMAGE_FILE_MACHINE_AMD64:
      return "64-bit (x64)";
    case IMAGE_FILE_MACHINE_ARM64:
      return "64-bit ARM (ARM64)";
    default:
      break;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", machine);
  return std::string("machine type ") + hex;
}

}  // namespace

Library::Library(const std::string& path) {
  // The loader's own message for a DLL of the other bitness names neither;
  // the image's header tells it before the load.
  const std::optional<std::uint16_t> machine = image_machine(path);
  if (machine && *machine != kOwnMachine) {
    error_ = "it is a " + machine_name(*machine) +
             " DLL, and this qvminfo.exe is " + machine_name(kOwnMachine) +
             ": give the " + machine_name(kOwnMachine) +
             " build of _ParseQVM.dll, or run the qvminfo.exe built beside "
             "this DLL";
    return;
  }
  HMODULE module = LoadLibraryW(widen(path).c_str());
  if (module == nullptr) {
    error_ = last_error_text();
    return;
  }
  handle_ = module;
  // GetProcAddress returns a generic function pointer; the export's real
  // type is ParseQVMFunction.
  function_ = reinterpret_cast<ParseQVMFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "ParseQVM")));
  if (function_ == nullptr) error_ = "no export ParseQVM: " + last_error_text();
}

Library::~Library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

#else

Library::Library(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "cannot be loaded";
    return;
  }
  dlerror();
  function_ = reinterpret_cast<ParseQVMFunction>(dlsym(handle_, "ParseQVM"));
  if (function_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "no export ParseQVM";
  }
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

#endif

}  // namespace qvminfo
