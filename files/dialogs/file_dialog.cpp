/*
 * Shows the Windows open, save and folder dialogs for three runtime classes that share one
 * settings record. A showing clears the old results, copies the settings into a FileDialogRunner,
 * lets a hook put the dialog on screen, and turns the chosen paths into file item objects kept in
 * the settings. While the dialog is up, Windows calls back into FileDialogHookProc or
 * FolderBrowseCallback, which find the runner through the pointer stored in the dialog record. The
 * one-call functions wrap the same path around a temporary dialog object.
 */
#include "files/dialogs/file_dialog.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <new>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/startup/startup.h"
#include "core/windows/window_services.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"
#include "files/types/file_types.h"

static_assert(sizeof(OPENFILENAMEW) == 88, "lStructSize 88: the whole record");

namespace {

// Zeroing makes every text and object reference null, which the setters and SettingsDestroy rely
// on. The position needs -1 instead, because 0 is a valid screen coordinate.
void SettingsInit(FileDialogSettings* s, int32_t kind) {
  std::memset(s, 0, sizeof *s);
  s->kind = kind;
  s->top = -1;
  s->left = -1;
  s->results = static_cast<PointerList*>(RtAlloc(sizeof(PointerList)));
  // The list stays null when memory is short, so code that uses results tests it first.
  if (s->results) PointerListConstruct(s->results);
}

// Drops one reference per item and sets the count to 0, but keeps the list itself for the next
// showing.
void ResultsClear(FileDialogSettings* s) {
  if (!s->results) return;
  for (int32_t i = 0; i < s->results->count; ++i)
    ObjectRelease(static_cast<RuntimeObject*>(s->results->items[i]));
  s->results->count = 0;
}

void SettingsDestroy(void* data, RuntimeObject*) {
  auto* s = static_cast<FileDialogSettings*>(data);
  if (s->initialFolder) ObjectRelease(s->initialFolder);
  for (StringRecord* text : {s->title, s->actionCaption, s->cancelCaption, s->suggestedName,
                             s->prompt, s->filter})
    StringRelease(text);
  // The items must be released before the list storage that names them is freed.
  ResultsClear(s);
  if (s->results) {
    PointerListFree(s->results);
    RtFree(s->results);
  }
  // Clears the released pointers, then sets kind to -1, since the zero left by the memset would
  // mean an open dialog.
  std::memset(s, 0, sizeof *s);
  s->kind = -1;
}

void OpenInit(void* data, RuntimeObject*) { SettingsInit(static_cast<FileDialogSettings*>(data), 0); }
void SaveInit(void* data, RuntimeObject*) { SettingsInit(static_cast<FileDialogSettings*>(data), 1); }
void FolderInit(void* data, RuntimeObject*) { SettingsInit(static_cast<FileDialogSettings*>(data), 2); }

const ClassDescriptorOperations kOpenOperations = {OpenInit, SettingsDestroy};
const ClassDescriptorOperations kSaveOperations = {SaveInit, SettingsDestroy};
const ClassDescriptorOperations kFolderOperations = {FolderInit, SettingsDestroy};

FileDialogHooks g_hooks = {nullptr, nullptr, nullptr};

// The position the hook procedure applies once, at the first position change.
struct {
  // Kept outside the runner because WM_WINDOWPOSCHANGED brings no dialog record from which the
  // runner could be found. WM_INITDIALOG fills it in, and a later showing overwrites it.
  bool pending = false;
  int32_t top = -1, left = -1;
} g_position;

}  // namespace

RT_DEFINE_BUILTIN_CLASS(FileOpenDialog, nullptr, nullptr, sizeof(RuntimeObject), FileDialogSettings,
                        &kOpenOperations);
RT_DEFINE_BUILTIN_CLASS(FileSaveDialog, nullptr, nullptr, sizeof(RuntimeObject), FileDialogSettings,
                        &kSaveOperations);
RT_DEFINE_BUILTIN_CLASS(FolderSelectDialog, nullptr, nullptr, sizeof(RuntimeObject),
                        FileDialogSettings, &kFolderOperations);

// Tries the three classes in turn, since the private data has to be fetched through the descriptor
// of the class the object belongs to. A class that is not linked yet is skipped.
FileDialogSettings* FileDialogSettingsOf(RuntimeObject* dialog) noexcept {
  if (!dialog || ObjectIsStandIn(dialog)) return nullptr;
  for (ClassDescriptor* d :
       {&FileOpenDialogDescriptor, &FileSaveDialogDescriptor, &FolderSelectDialogDescriptor})
    if (d->linkedClass && ObjectIsA(dialog, d->linkedClass))
      return static_cast<FileDialogSettings*>(ClassPrivateData(d, dialog));
  return nullptr;
}

RT_ENTRY ClassRef* FileDialogOpenClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "FileOpenDialog", nullptr, 0);
}
RT_ENTRY ClassRef* FileDialogSaveClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "FileSaveDialog", nullptr, 0);
}
RT_ENTRY ClassRef* FileDialogFolderClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "FolderSelectDialog", nullptr, 0);
}

FileDialogHooks FileDialogHooksSet(const FileDialogHooks* hooks) noexcept {
  FileDialogHooks old = g_hooks;
  g_hooks = hooks ? *hooks : FileDialogHooks{nullptr, nullptr, nullptr};
  return old;
}

// ---- Accessors ----------------------------------------------------------------------

namespace {
// Retains the new text before releasing the old one, so storing the record a field already holds
// cannot free it in between. A null holder or a null text clears the field.
void StoreText(StringRecord*& field, StringRecord** text) {
  StringRecord* value = text ? *text : nullptr;
  StringRetainRecord(value);
  StringRelease(field);
  field = value;
}
StringRecord* Retained(StringRecord* text) {
  StringRetainRecord(text);
  return text;
}
}  // namespace

// Makes a setter and a getter for one text field. The getter retains what it returns, so the
// caller's text outlives a later change to the dialog.
#define RT_DIALOG_TEXT(Name, field)                                                        \
  RT_ENTRY void FileDialog##Name##Set(RuntimeObject* dialog, StringRecord** text) noexcept { \
    if (FileDialogSettings* s = FileDialogSettingsOf(dialog)) StoreText(s->field, text);   \
  }                                                                                        \
  RT_ENTRY StringRecord* FileDialog##Name##Get(RuntimeObject* dialog) noexcept {           \
    FileDialogSettings* s = FileDialogSettingsOf(dialog);                                  \
    return s ? Retained(s->field) : nullptr;                                               \
  }

RT_DIALOG_TEXT(Title, title)
RT_DIALOG_TEXT(ActionCaption, actionCaption)
RT_DIALOG_TEXT(CancelCaption, cancelCaption)
RT_DIALOG_TEXT(SuggestedName, suggestedName)

RT_ENTRY void FileDialogTopSet(RuntimeObject* dialog, int32_t top) noexcept {
  if (FileDialogSettings* s = FileDialogSettingsOf(dialog)) s->top = top;
}
RT_ENTRY void FileDialogLeftSet(RuntimeObject* dialog, int32_t left) noexcept {
  if (FileDialogSettings* s = FileDialogSettingsOf(dialog)) s->left = left;
}
RT_ENTRY void FileDialogInitialFolderSet(RuntimeObject* dialog, RuntimeObject* folder) noexcept {
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  if (!s) return;
  // The new folder is retained first, in case it is the one already held and this field has its
  // last reference.
  if (folder) ObjectRetain(folder);
  if (s->initialFolder) ObjectRelease(s->initialFolder);
  s->initialFolder = folder;
}
RT_ENTRY RuntimeObject* FileDialogInitialFolderGet(RuntimeObject* dialog) noexcept {
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  if (!s || !s->initialFolder) return nullptr;
  ObjectRetain(s->initialFolder);
  return s->initialFolder;
}
RT_ENTRY void FileDialogMultiSelectSet(RuntimeObject* dialog, RtBool value) noexcept {
  if (FileDialogSettings* s = FileDialogSettingsOf(dialog)) s->multiSelect = value ? 1 : 0;
}
RT_ENTRY RtBool FileDialogMultiSelectGet(RuntimeObject* dialog) noexcept {
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  return s ? s->multiSelect : 0;
}
RT_ENTRY int32_t FileDialogResultCount(RuntimeObject* dialog) noexcept {
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  return s && s->results ? s->results->count : 0;
}
RT_ENTRY RuntimeObject* FileDialogResultAt(RuntimeObject* dialog, int32_t index) noexcept {
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  // A dialog without settings or without a list is treated like a bad index. Null is still
  // returned after the raise, so the list is not read with a bad index.
  if (!s || !s->results || index < 0 || index >= s->results->count) {
    RaiseOutOfBounds();
    return nullptr;
  }
  auto* item = static_cast<RuntimeObject*>(s->results->items[index]);
  ObjectRetain(item);
  return item;
}
RT_ENTRY RuntimeObject* FileDialogFirstResult(RuntimeObject* dialog) noexcept {
  // The count is tested first so that a cancelled dialog gives null instead of raising an
  // out-of-bounds exception.
  return FileDialogResultCount(dialog) > 0 ? FileDialogResultAt(dialog, 0) : nullptr;
}

// ---- The runner ----------------------------------------------------------------------

namespace {

std::u16string UnitsOf(StringRecord* record) {
  std::u16string units;
  // A text that fails to decode becomes empty, dropping any units already written; callers then
  // treat it as not set.
  if (record && record->length && !StringDecodeToUTF16(record, units)) units.clear();
  return units;
}

}  // namespace

// The records point into this object's own strings and file buffer, and the callbacks hold its
// address. It must therefore stay in place, with those strings unchanged, until the dialog call
// has returned.
struct FileDialogRunner {
  FileDialogSettings* settings = nullptr;
  OPENFILENAMEW open{};
  BROWSEINFOW browse{};
  std::u16string filter, defaultExtension, title, prompt, initialFolder;
  char16_t file[4096] = {};
  const FileTypeNode* chosenType = nullptr;
  std::vector<const FileTypeNode*> types;  // one slot per filter entry (null: unknown)
};

namespace {

std::u16string InitialFolderPath(FileDialogSettings* s) {
  FileSystemItem* item = FileItemObjectItem(s->initialFolder);
  if (!item) return {};
  OwnedString path;
  item->NativePath(path.out());
  return UnitsOf(path.get());
}

// Fills only the record that the kind uses: browse for 2, open for 0 and 1. Any other kind leaves
// both alone, and Run then reports failure. Optional texts are pointed at only when not empty, so
// the dialog otherwise keeps its own default.
void Prepare(FileDialogRunner& r) {
  FileDialogSettings* s = r.settings;
  r.chosenType = nullptr;
  if (s->kind == 2) {
    r.browse = BROWSEINFOW{};
    r.browse.hwndOwner = static_cast<HWND>(FrontWindowHandleGet());
    r.prompt = UnitsOf(s->prompt);
    r.browse.lpszTitle = reinterpret_cast<LPCWSTR>(r.prompt.c_str());
    r.browse.ulFlags = 0x145;
    r.browse.lpfn = reinterpret_cast<BFFCALLBACK>(&FolderBrowseCallback);
    // Windows hands this value to FolderBrowseCallback as its data argument on every call.
    r.browse.lParam = reinterpret_cast<LPARAM>(&r);
    return;
  }
  if (s->kind != 0 && s->kind != 1) return;
  OwnedString filter, extension;
  // One pass over the type names gives both the filter text and the default extension, so the two
  // come from the same list.
  FileTypeDialogFilter(s->filter, filter.out(), extension.out());
  r.open = OPENFILENAMEW{};
  r.open.lStructSize = sizeof(OPENFILENAMEW);
  r.open.hwndOwner = static_cast<HWND>(FrontWindowHandleGet());
  r.open.hInstance = static_cast<HINSTANCE>(AppModuleHandle());
  // The filter holds NULs: converted by length, never as a C string.
  r.filter = UnitsOf(filter.get());
  if (!r.filter.empty()) r.open.lpstrFilter = reinterpret_cast<LPCWSTR>(r.filter.c_str());
  // Must match the size of the runner's file array, counted in UTF-16 units and not in bytes.
  r.open.nMaxFile = 4096;
  r.open.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(&FileDialogHookProc);
  // The hook procedure gets back to the runner through this field, both at WM_INITDIALOG and at
  // each WM_NOTIFY.
  r.open.lCustData = reinterpret_cast<LPARAM>(&r);
  r.open.Flags = FileDialogFlags(s->kind, s->multiSelect != 0);
  r.defaultExtension = UnitsOf(extension.get());
  if (!r.defaultExtension.empty())
    r.open.lpstrDefExt = reinterpret_cast<LPCWSTR>(r.defaultExtension.c_str());
  // Held in a string of its own size, so a folder path of any length is safe.
  r.initialFolder = InitialFolderPath(s);
  if (!r.initialFolder.empty())
    r.open.lpstrInitialDir = reinterpret_cast<LPCWSTR>(r.initialFolder.c_str());
  r.title = UnitsOf(s->title);
  if (!r.title.empty()) r.open.lpstrTitle = reinterpret_cast<LPCWSTR>(r.title.c_str());
  const std::u16string name = FileDialogSuggestedNameClean(s->suggestedName);
  // The cleaned name has at most 259 units, so with its terminator no more than 260 of the
  // buffer's 4096 are written. The same buffer later receives the user's choice.
  std::memcpy(r.file, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  r.open.lpstrFile = reinterpret_cast<LPWSTR>(r.file);
}

// Keeps the types in the order of the filter names, because the hook procedure turns the dialog's
// filter index into a position in this list. Without a filter the list is empty and no type is
// ever chosen.
void ParseTypes(FileDialogRunner& r) {
  r.types.clear();
  if (!r.settings->filter) return;
  DynArray parsed{};
  FileTypeListParseByToken(&parsed, r.settings->filter);
  for (uint32_t i = 0; i < parsed.count; ++i)
    r.types.push_back(reinterpret_cast<const FileTypeNode*>(uintptr_t(*DynArrayAt(&parsed, i))));
  DynArrayResize(&parsed, 0);
}

// Returns false when the dialog was cancelled or could not be shown, and true once a choice was
// made, even if some chosen paths gave no item. Those paths are skipped, so results can hold fewer
// entries than were picked.
bool Run(FileDialogRunner& r, PointerList* results) {
  Prepare(r);
  ParseTypes(r);
  FileDialogSettings* s = r.settings;
  std::vector<std::u16string> paths;
  if (s->kind == 0 || s->kind == 1) {
    // The kind doubles as the hook's save argument: 0 asks for the open dialog, 1 for the save
    // dialog.
    if (!g_hooks.fileName || !g_hooks.fileName(&r.open, s->kind)) return false;
    paths = FileDialogChosenPaths(r.file, 4096, s->kind == 0 && s->multiSelect);
  } else if (s->kind == 2) {
    // One unit longer than the 260 the hook may fill, and zeroed, so the path always ends in a
    // NUL.
    char16_t path[MAX_PATH + 1] = {};
    if (!g_hooks.browseFolder || !g_hooks.browseFolder(&r.browse, path)) return false;
    paths.emplace_back(path);
  } else {
    return false;
  }
  for (const std::u16string& path : paths) {
    FileSystemItem* item = FileItemFromNativePath(
        StringEncodeFromUTF16(path.data(), path.size(), Encoding::UTF8, nullptr), nullptr);
    if (!item) continue;
    ItemResolveInPlace(&item, kResolveAliases);
    RuntimeObject* object = FileItemObjectWrap(item);
    if (!object) continue;
    // The list takes over the new object's reference. When there is no list or the insertion
    // fails, that reference is given back here.
    if (!results || !PointerListInsert(results, results->count, object)) ObjectRelease(object);
  }
  return true;
}

}  // namespace

FileDialogRunner* FileDialogRunnerPrepared(FileDialogSettings* settings) noexcept {
  if (!settings) return nullptr;
  auto* runner = new (std::nothrow) FileDialogRunner;
  if (!runner) return nullptr;
  runner->settings = settings;
  // The string and vector copies can throw, and this function is noexcept, so a failure is turned
  // into null after the half-filled runner is deleted.
  try {
    Prepare(*runner);
    ParseTypes(*runner);
  } catch (...) {
    delete runner;
    return nullptr;
  }
  return runner;
}

void FileDialogRunnerDestroy(FileDialogRunner* runner) noexcept { delete runner; }

void* FileDialogRunnerOpenRecord(FileDialogRunner* runner) noexcept {
  return runner ? &runner->open : nullptr;
}

namespace {

// Old results go first, so a cancelled dialog cannot hand back the choice of an earlier showing.
// Run's result is not needed: after a cancel the list is empty and the first result is null.
RuntimeObject* Show(RuntimeObject* dialog) {
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  if (!s) return nullptr;
  ResultsClear(s);
  auto runner = std::make_unique<FileDialogRunner>();
  runner->settings = s;
  Run(*runner, s->results);
  return FileDialogFirstResult(dialog);
}

// Runs a whole showing on a temporary dialog. The hook for ending tracking state runs before
// anything else, and the given texts are stored before Show copies them into the runner.
RuntimeObject* ShowOnce(ClassDescriptor* descriptor, StringRecord** filter, StringRecord** name,
                        StringRecord** title = nullptr) {
  if (g_hooks.beforeModal) g_hooks.beforeModal();
  RuntimeObject* dialog = nullptr;
  ClassNewInstance(descriptor, &dialog);
  FileDialogSettings* s = FileDialogSettingsOf(dialog);
  if (!s) {
    if (dialog && !ObjectIsStandIn(dialog)) ObjectRelease(dialog);
    return nullptr;
  }
  if (title) StoreText(s->title, title);
  if (filter) StoreText(s->filter, filter);
  if (name) StoreText(s->suggestedName, name);
  RuntimeObject* first = Show(dialog);
  // The first result carries its own reference, so it survives the dialog; any other results are
  // released with it.
  ObjectRelease(dialog);
  return first;
}

}  // namespace

RT_ENTRY RuntimeObject* FileDialogShowModal(RuntimeObject* dialog) noexcept { return Show(dialog); }

RT_ENTRY RuntimeObject* FileDialogShowModalWithin(RuntimeObject* dialog, RuntimeObject*) noexcept {
  return Show(dialog);
}

RT_ENTRY RuntimeObject* FileDialogShowOpen(StringRecord** filter) noexcept {
  return ShowOnce(&FileOpenDialogDescriptor, filter, nullptr);
}

RT_ENTRY RuntimeObject* FileDialogShowSave(StringRecord** filter, StringRecord** suggestedName) noexcept {
  return ShowOnce(&FileSaveDialogDescriptor, filter, suggestedName);
}

RT_ENTRY RuntimeObject* FileDialogShowFolder() noexcept {
  return ShowOnce(&FolderSelectDialogDescriptor, nullptr, nullptr);
}

RuntimeObject* FileDialogShowSaveTitled(StringRecord** title, StringRecord** filter,
                                        StringRecord** suggestedName) noexcept {
  return ShowOnce(&FileSaveDialogDescriptor, filter, suggestedName, title);
}

// ---- Pieces ------------------------------------------------------------------------

std::vector<std::u16string> FileDialogChosenPaths(const char16_t* buffer, size_t units,
                                                  bool multiSelect) {
  // With multi-select, the units "C:\In", "a.txt", "b.txt", each ended by a NUL and followed by
  // one more, give C:\In\a.txt and C:\In\b.txt. With one file chosen, the first piece is already
  // the full path and nothing follows it, so the loop adds nothing and that piece is returned.
  std::vector<std::u16string> paths;
  if (!buffer || units == 0) return paths;
  size_t end = 0;
  while (end < units && buffer[end]) ++end;
  std::u16string first(buffer, end);
  if (first.empty()) return paths;
  if (multiSelect) {
    size_t at = end + 1;
    // Both scans stop at units as well as at a NUL, so a buffer filled to the end without a
    // terminator is not read past its size.
    while (at < units && buffer[at]) {
      size_t stop = at;
      while (stop < units && buffer[stop]) ++stop;
      std::u16string path = first;
      if (path.back() != u'\\') path.push_back(u'\\');
      path.append(buffer + at, stop - at);
      paths.push_back(std::move(path));
      at = stop + 1;
    }
  }
  if (paths.empty()) paths.push_back(std::move(first));
  return paths;
}

std::u16string FileDialogSuggestedNameClean(StringRecord* name) {
  std::u16string units = UnitsOf(name);
  std::u16string clean;
  for (char16_t c : units)
    if (c != u'/' && c != u':') clean.push_back(c);
  // Cut after the unwanted characters are gone, so they do not use up room: "a/b:c" counts as the
  // three units "abc".
  if (clean.size() > 259) clean.resize(259);
  return clean;
}

// OFN_EXPLORER makes a multiple choice come back as NUL-separated pieces, the form
// FileDialogChosenPaths splits, and OFN_ENABLEHOOK is needed for lpfnHook to be called. A save
// dialog ignores multiSelect; every kind other than 1 gets the open flags.
uint32_t FileDialogFlags(int32_t kind, bool multiSelect) noexcept {
  const uint32_t common = OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK |
                          OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (kind == 1) return common | OFN_OVERWRITEPROMPT;
  return common | OFN_FILEMUSTEXIST | (multiSelect ? OFN_ALLOWMULTISELECT : 0);
}

// For Explorer-style dialogs Windows passes a child window here, so the dialog itself is its
// parent, and moves and control messages go there. Returning 0 leaves the default handling of each
// message in force.
uintptr_t __stdcall FileDialogHookProc(void* dialog, uint32_t message, uintptr_t, intptr_t lParam) {
  HWND hook = static_cast<HWND>(dialog);
  if (message == WM_INITDIALOG) {
    auto* open = reinterpret_cast<OPENFILENAMEW*>(lParam);
    auto* r = open ? reinterpret_cast<FileDialogRunner*>(open->lCustData) : nullptr;
    if (r && r->settings) {
      g_position.top = r->settings->top;
      g_position.left = r->settings->left;
      g_position.pending = true;
    }
  } else if (message == WM_WINDOWPOSCHANGED) {
    if (g_position.pending && (g_position.top != -1 || g_position.left != -1)) {
      // Cleared before the move, so position changes that follow, including those made by the
      // user, do not pull the dialog back.
      g_position.pending = false;
      SetWindowPos(GetParent(hook), nullptr, g_position.left, g_position.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
  } else if (message == WM_NOTIFY && lParam) {
    auto* notify = reinterpret_cast<OFNOTIFYW*>(lParam);
    auto* r = notify->lpOFN ? reinterpret_cast<FileDialogRunner*>(notify->lpOFN->lCustData) : nullptr;
    if (!r || !r->settings) return 0;
    HWND parent = GetParent(hook);
    // The dialog record has no field for button captions, so they are set once the dialog reports
    // that its controls are laid out. An empty caption keeps the system's text.
    if (notify->hdr.code == UINT(CDN_INITDONE)) {
      const std::u16string action = UnitsOf(r->settings->actionCaption);
      const std::u16string cancel = UnitsOf(r->settings->cancelCaption);
      if (!action.empty()) SendMessageW(parent, CDM_SETCONTROLTEXT, IDOK, LPARAM(action.c_str()));
      if (!cancel.empty()) SendMessageW(parent, CDM_SETCONTROLTEXT, IDCANCEL, LPARAM(cancel.c_str()));
    } else if (notify->hdr.code == UINT(CDN_TYPECHANGE)) {
      // One slot per filter entry, so entry n is type slot n - 1 even after
      // an unregistered name.
      const DWORD n = notify->lpOFN->nFilterIndex;
      // Filter indexes start at 1: index 2 selects types[1]. An index outside the list, such as 0,
      // keeps the type chosen before.
      if (n >= 1 && n <= r->types.size()) r->chosenType = r->types[n - 1];
      // Only a save dialog rewrites the typed name to suit the new type; an open dialog just
      // records the type.
      if (r->settings->kind != 1) return 0;
      // Zeroed, so a request that copies nothing leaves an empty name and not stray units.
      wchar_t typed[MAX_PATH] = {};
      SendMessageW(parent, CDM_GETSPEC, MAX_PATH, LPARAM(typed));
      OwnedString name = OwnedString::Adopt(StringEncodeFromUTF16(
          reinterpret_cast<const char16_t*>(typed), std::wcslen(typed), Encoding::UTF16, nullptr));
      OwnedString extension = OwnedString::Adopt(FileTypeFirstExtension(r->chosenType));
      // The control is written only when the name was adapted; otherwise what the user typed stays
      // as it is.
      if (FileNameApplyExtension(name.holder(), MAX_PATH, extension.get(), extension.get())) {
        const std::u16string units = UnitsOf(name.get());
        SendMessageW(parent, CDM_SETCONTROLTEXT, 0x480, LPARAM(units.c_str()));
      }
    }
  }
  return 0;
}

int32_t __stdcall FolderBrowseCallback(void* window, uint32_t message, intptr_t lParam, intptr_t data) {
  auto* r = reinterpret_cast<FileDialogRunner*>(data);
  if (!r || !r->settings) {
    RT_CHECK_FAILED("folder browser callback without its runner");
    return 0;
  }
  HWND hwnd = static_cast<HWND>(window);
  FileDialogSettings* s = r->settings;
  if (message == BFFM_INITIALIZED) {
    // BROWSEINFOW has no fields for position, caption, start folder or button text, so these are
    // applied as soon as the window exists. One coordinate other than -1 is enough to move it.
    if (s->top != -1 || s->left != -1)
      SetWindowPos(hwnd, nullptr, s->left, s->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    const std::u16string title = UnitsOf(s->title);
    if (!title.empty()) SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(title.c_str()));
    std::u16string start = InitialFolderPath(s);
    if (start.empty()) {
      // Asked with size 0, the call returns the room needed with the terminator; the second call
      // returns the length without it. For C:\Work that is 8, then 7, and the string is cut to 7.
      // If the directory has grown longer in between, the second result is not below the first and
      // the start path is left empty.
      const DWORD need = GetCurrentDirectoryW(0, nullptr);
      start.assign(need, u'\0');
      const DWORD got = need ? GetCurrentDirectoryW(need, reinterpret_cast<LPWSTR>(start.data())) : 0;
      start.resize(got < need ? got : 0);
    }
    const std::u16string action = UnitsOf(s->actionCaption);
    if (!action.empty()) SendMessageW(hwnd, BFFM_SETOKTEXT, 0, LPARAM(action.c_str()));
    // TRUE says that the selection is given as a path string and not as an item id list.
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, LPARAM(start.c_str()));
  } else if (message == BFFM_SELCHANGED) {
    wchar_t path[MAX_PATH + 1] = {};
    // Folders without a file system path, such as purely virtual ones, fail here and leave the
    // status text unchanged.
    if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
      SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, LPARAM(path));
  }
  return 0;
}
