/*
 * Supplies locale objects and the implementations behind them. LocaleImplementationCreate
 * canonicalizes an identifier and looks it up in one process-wide map, so objects for equal
 * locales share an implementation and with it one number formatter. The built-in default stands
 * outside that map and borrows its formatters from the implementation of a fixed second
 * identifier. The conversions start from a LocaleObject: LocaleNumberFormatterOf finds its
 * implementation, which makes the formatter on first request and gives out shared handles.
 */
#include "text/locales/locale.h"

#include <unicode/uloc.h>

#include <map>
#include <new>
#include <string>

#include "core/exceptions/exception_classes.h"
#include "text/locales/icu_number_formatter.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_conversions.h"
#include "text/records/text_holder.h"

RT_DEFINE_BUILTIN_CLASS(LocaleObject, nullptr, nullptr, sizeof(RuntimeObject), LocaleObjectData,
                        nullptr);

LocaleImplementation::~LocaleImplementation() = default;

namespace {

// An ICU locale by identifier; "" stands for ICU's default locale.
class IcuLocaleImplementation final : public LocaleImplementation {
 public:
  explicit IcuLocaleImplementation(std::string identifier) : identifier_(std::move(identifier)) {}

  const char* Identifier() const noexcept override { return identifier_.c_str(); }
  TextRecord** NameText(TextRecord** out) noexcept override {
    return TextFromUTF8(out, identifier_.c_str());
  }
  TextRecord** DisplayNameText(TextRecord** out) noexcept override {
    *out = nullptr;
    UChar name[160];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        uloc_getDisplayName(identifier_.empty() ? nullptr : identifier_.c_str(), "en", name,
                            int32_t(std::size(name)), &status);
    // A name longer than the 160 units is an error to ICU and leaves *out null; the fixed "en"
    // above asks for English names whatever the user's language.
    if (U_SUCCESS(status)) TextFromUTF16Copy(out, name, length);
    return out;
  }
  void NumberFormatterGet(NumberFormatterHandle* out) noexcept override {
    // Empty must become null, which ICU takes as its default locale, because an empty name would
    // mean the root locale. A failed make leaves formatter_ null, so the next call tries again.
    if (!formatter_) formatter_ = IcuNumberFormatterMake(identifier_.empty() ? nullptr : identifier_.c_str());
    *out = formatter_;
  }
  void FormatterGet(std::shared_ptr<void>* out) noexcept override { out->reset(); }

 private:
  std::string identifier_;
  NumberFormatterHandle formatter_;  // the implementation's own handle
};

// The implementation made from kSecondIdentifier, for the built-in default's
// formatters: a neutral locale, so that formatting does not follow the user.
constexpr const char* kSecondIdentifier = "en_US_POSIX";
LocaleImplementation* g_second = nullptr;

LocaleImplementation* SecondImplementation() {
  if (!g_second) {
    TextRecord* identifier = nullptr;
    TextFromUTF8(&identifier, kSecondIdentifier);
    // The reference in identifier passes to the callee, hence no release here. The result belongs
    // to the map, so LocaleObjectFromIdentifier with the same name uses the same implementation.
    g_second = LocaleImplementationCreate(identifier);
  }
  return g_second;
}

TextRecord** DefaultLocaleFixedText(TextRecord** out) { return TextFromUTF8(out, "default"); }
TextRecord** DefaultLocaleEmptyText(TextRecord** out) {
  *out = nullptr;
  return out;
}
void DefaultLocaleNumberFormatterGet(NumberFormatterHandle* out) {
  if (LocaleImplementation* second = SecondImplementation()) second->NumberFormatterGet(out);
  else out->reset();
}
void DefaultLocaleFormatterGet(std::shared_ptr<void>* out) {
  if (LocaleImplementation* second = SecondImplementation()) second->FormatterGet(out);
  else out->reset();
}

class BuiltInDefaultLocale final : public LocaleImplementation {
 public:
  const char* Identifier() const noexcept override { return ""; }
  TextRecord** NameText(TextRecord** out) noexcept override { return DefaultLocaleFixedText(out); }
  TextRecord** DisplayNameText(TextRecord** out) noexcept override {
    return DefaultLocaleEmptyText(out);
  }
  void NumberFormatterGet(NumberFormatterHandle* out) noexcept override {
    DefaultLocaleNumberFormatterGet(out);
  }
  void FormatterGet(std::shared_ptr<void>* out) noexcept override { DefaultLocaleFormatterGet(out); }
  bool IsBuiltInDefault() const noexcept override { return true; }
};

// Implementations by canonical identifier; never freed (callers keep them
// for the process).
std::map<std::string, LocaleImplementation*>* g_implementations = nullptr;

std::string Canonical(const std::string& identifier) {
  if (identifier.empty()) return identifier;
  char canonical[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_canonicalize(identifier.c_str(), canonical, int32_t(sizeof canonical), &status);
  // A name ICU cannot canonicalize serves as its own key. Otherwise spellings meet: "de-DE" and
  // "de_DE" both become "de_DE" and share one implementation.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return identifier;
  return std::string(canonical, size_t(length));
}

}  // namespace

RT_ENTRY LocaleImplementation* LocaleImplementationCreate(TextRecord* identifier) noexcept {
  TextHolder owned = TextHolder::Adopt(identifier);
  try {
    std::string utf8;
    TextRecord* raw = owned.get();
    TextToUTF8ByteString(&raw, &utf8);
    const std::string key = Canonical(utf8);
    if (!g_implementations) g_implementations = new std::map<std::string, LocaleImplementation*>;
    // Inserts a null entry for a new key. Should the allocation below throw, that entry stays and
    // the next call for the key fills it.
    LocaleImplementation*& slot = (*g_implementations)[key];
    if (!slot) slot = new IcuLocaleImplementation(key);
    return slot;
  } catch (...) {
    return nullptr;
  }
}

LocaleImplementation* DefaultLocaleImplementation() noexcept {
  static BuiltInDefaultLocale implementation;
  return &implementation;
}

LocaleImplementation* LocaleObjectImplementation(RuntimeObject* locale) noexcept {
  if (!locale) return nullptr;
  RuntimeClass* cls = LocaleObjectDescriptor.linkedClass;
  // The type is tested before ClassPrivateData, whose result is cast to LocaleObjectData without a
  // check of its own.
  if (!cls || !ObjectIsA(locale, cls)) return nullptr;
  auto* data = static_cast<LocaleObjectData*>(ClassPrivateData(&LocaleObjectDescriptor, locale));
  return data ? data->implementation : nullptr;
}

RuntimeObject* LocaleObjectNew(LocaleImplementation* implementation) noexcept {
  RuntimeObject* object = nullptr;
  ClassNewInstance(&LocaleObjectDescriptor, &object);
  if (!object) return nullptr;
  if (auto* data = static_cast<LocaleObjectData*>(ClassPrivateData(&LocaleObjectDescriptor, object)))
    data->implementation = implementation;
  return object;
}

RT_ENTRY RuntimeObject* LocaleObjectFromIdentifier(TextRecord** identifier) noexcept {
  TextRecord* text = identifier ? *identifier : nullptr;
  // No text gives the built-in default, whereas null passed to LocaleImplementationCreate, as
  // LocaleObjectCurrent does, gives ICU's default locale.
  if (!text) return LocaleObjectNew(DefaultLocaleImplementation());
  // The callee takes over one reference while the caller's holder is only borrowed, so one is
  // added first.
  LocaleImplementation* implementation = LocaleImplementationCreate(TextRetain(text));
  return implementation ? LocaleObjectNew(implementation) : nullptr;
}

RT_ENTRY RuntimeObject* LocaleObjectCurrent() noexcept {
  LocaleImplementation* implementation = LocaleImplementationCreate(nullptr);
  return implementation ? LocaleObjectNew(implementation) : nullptr;
}

NumberFormatterHandle LocaleNumberFormatterOf(RuntimeObject* locale) noexcept {
  NumberFormatterHandle handle;
  // The handle stays empty when the object yields no implementation.
  if (LocaleImplementation* implementation = LocaleObjectImplementation(locale))
    implementation->NumberFormatterGet(&handle);
  return handle;
}

void RaiseNoNumberFormatter() noexcept {
  TextRaise(&RuntimeExceptionBaseDescriptor, "The locale has no number formatter.");
}

NumberFormatterHandle LocaleNumberFormatterOrRaise(RuntimeObject* locale) noexcept {
  NumberFormatterHandle handle = LocaleNumberFormatterOf(locale);
  // The raise returns here, so the caller still gets the empty handle and has to test it before
  // formatting.
  if (!handle) RaiseNoNumberFormatter();
  return handle;
}
