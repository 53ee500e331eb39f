// Another DLL that the application's code calls into (kind-4 fix-ups).
#pragma once

#include "core/base/api.h"
#include "core/strings/string_record.h"
#include "core/base/memory.h"

class ExternalLibrary {
 public:
  RT_HEAP_ALLOCATED
  // Takes over `module` (a module handle from the platform's loader).
  explicit ExternalLibrary(void* module) noexcept : module_(module) {}
  // Frees the module.
  virtual ~ExternalLibrary();
  ExternalLibrary(const ExternalLibrary&) = delete;
  ExternalLibrary& operator=(const ExternalLibrary&) = delete;

  // Address of the exported function `name` (ASCII, exact case), or null.
  virtual void* Symbol(const char* name) noexcept;
  void* module() const noexcept { return module_; }

 private:
  void* module_;
};

// Loads the DLL `name` (ANSI) with the platform's loader. Returns a new
// library (the caller owns it; delete frees the module), or null: then
// *error (an out holder, may be null) receives "Could not load library
// <name>: <system message>".
RT_ENTRY ExternalLibrary* ExternalLibraryLoad(const char* name, StringRecord** error) noexcept;
// Address of `name` in `library`, null when not found or either is null.
RT_ENTRY void* ExternalLibrarySymbol(ExternalLibrary* library, const char* name) noexcept;
