#include "library_loader.h"

#if defined(_WIN32)
#include <windows.h>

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

}  // namespace

Library::Library(const std::string& path) {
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
