// Locales: the LocaleImplementation behind every LocaleObject, the
// LocaleObject class, and the process-wide implementations.
#pragma once

#include <memory>

#include "core/objects/class_descriptor.h"
#include "text/locales/locale_number_formatter.h"

// Shared-ownership handle of a formatter: its use and weak counts are the one
// place in the library changed with atomic operations.
using NumberFormatterHandle = std::shared_ptr<LocaleNumberFormatter>;

class LocaleImplementation {
 public:
  virtual ~LocaleImplementation();
  // ICU locale identifier; "" means ICU's default locale.
  virtual const char* Identifier() const noexcept = 0;
  // A short name of the locale (its identifier); *out receives a reference.
  virtual TextRecord** NameText(TextRecord** out) noexcept = 0;
  // The locale's display name, or the empty text.
  virtual TextRecord** DisplayNameText(TextRecord** out) noexcept = 0;
  // *out (empty on entry) receives one use of the locale's number formatter,
  // or null when the locale has none.
  virtual void NumberFormatterGet(NumberFormatterHandle* out) noexcept = 0;
  // A formatter of another kind that no conversion here uses; null here.
  virtual void FormatterGet(std::shared_ptr<void>* out) noexcept = 0;
  // True for the built-in default implementation only.
  virtual bool IsBuiltInDefault() const noexcept { return false; }
};

// An implementation for the identifier in `identifier` (by value: the
// reference passes to the callee; null or empty = ICU's default locale).
// Implementations are made once per identifier and live for the process;
// null only when memory is short.
RT_ENTRY LocaleImplementation* LocaleImplementationCreate(TextRecord* identifier) noexcept;

// The built-in default implementation (root collation, the number formats of
// a fixed neutral locale), made on first use.
LocaleImplementation* DefaultLocaleImplementation() noexcept;

// Private data of a LocaleObject: the implementation, not owned (it lives
// for the process).
struct LocaleObjectData {
  LocaleImplementation* implementation;
};
static_assert(sizeof(LocaleObjectData) == 4);
static_assert(offsetof(LocaleObjectData, implementation) == 0);

// LocaleObjectClass and LocaleObjectDescriptor.
RT_DECLARE_BUILTIN_CLASS(LocaleObject);

// The implementation of a LocaleObject (borrowed), or null for a null object
// or one that is not a LocaleObject.
LocaleImplementation* LocaleObjectImplementation(RuntimeObject* locale) noexcept;

// Entry points that make a LocaleObject (count 1, caller's reference):
// by identifier text (borrowed holder; an empty text gives the built-in
// default, any other identifier the ICU locale of that name, e.g. "de_DE"),
// and for ICU's default locale (which follows the user's settings).
RT_ENTRY RuntimeObject* LocaleObjectFromIdentifier(TextRecord** identifier) noexcept;
RT_ENTRY RuntimeObject* LocaleObjectCurrent() noexcept;

// Step 1 of the calling protocol of the number conversions: the formatter of
// a LocaleObject (borrowed) as a handle holding one use, released when the
// handle dies (on every path). Null for a null locale, an object that is not
// a LocaleObject, or a locale without a number formatter.
NumberFormatterHandle LocaleNumberFormatterOf(RuntimeObject* locale) noexcept;

// The one raise of the patterned conversions when the locale has no number
// formatter: RuntimeExceptionBase with a fixed message, error number 0.
void RaiseNoNumberFormatter() noexcept;

// LocaleNumberFormatterOf for the patterned conversions, which cannot fall
// back to the C locale: null after RaiseNoNumberFormatter when there is no
// formatter.
NumberFormatterHandle LocaleNumberFormatterOrRaise(RuntimeObject* locale) noexcept;

// A LocaleObject for an implementation (tests and other subsystems).
RuntimeObject* LocaleObjectNew(LocaleImplementation* implementation) noexcept;
