/*
 * Loads a DLL through the Windows loader and looks up its exported functions by name.
 * ExternalLibraryLoad wraps the module handle in an ExternalLibrary whose destructor gives it
 * back, so addresses from Symbol should not be used after that object is deleted. When the loader
 * fails, the system's error text is turned into a StringRecord for the caller.
 */
#include "core/image/external_library.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "core/strings/utf8_wide.h"

ExternalLibrary::~ExternalLibrary() {
  if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

void* ExternalLibrary::Symbol(const char* name) noexcept {
  if (!module_ || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name));
}

namespace {

// The system's text for `error` in UTF-8, without its line end.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER Windows allocates the text and stores its address through this argument,
  // hence the cast and the LocalFree after the copy. IGNORE_INSERTS is needed because no insert
  // arguments are passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n && text) out = UTF8FromWide(std::wstring_view(text, n));
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  if (out.empty()) out = "error " + std::to_string(error);
  return out;
}

}  // namespace

ExternalLibrary* ExternalLibraryLoad(const char* name, StringRecord** error) noexcept {
  if (!name) return nullptr;
  HMODULE module = LoadLibraryA(name);
  if (module) {
    ExternalLibrary* library = new (std::nothrow) ExternalLibrary(module);
    if (!library) FreeLibrary(module);
    return library;
  }
  // Read at once, before another system call can overwrite the thread's last error.
  DWORD code = GetLastError();
  if (error) {
    *error = nullptr;
    // Building the string can throw, and an exception leaving this noexcept function would end the
    // process.
    try {
      std::string message = "Could not load library ";
      message.append(name).append(": ").append(SystemMessage(code));
      StringRecord* record = StringRecordAllocate(uint32_t(message.size()));
      if (record) {
        std::memcpy(StringBytes(record), message.data(), message.size());
        record->encoding = Encoding::UTF8;
      }
      *error = record;
    } catch (...) {
      // Out of memory: no message.
    }
  }
  return nullptr;
}

void* ExternalLibrarySymbol(ExternalLibrary* library, const char* name) noexcept {
  return library ? library->Symbol(name) : nullptr;
}
