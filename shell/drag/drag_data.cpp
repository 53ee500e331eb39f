/*
 * Converts between drag packages and OLE data objects in both directions. On the way out, the
 * package is flattened once into a list of byte payloads, and the data object answers every
 * request from that list without going back to the package. On the way in, each wanted format is
 * fetched as bytes, turned into a string, picture or folder item, and stored through the package's
 * setters, which write to its current drag item. That is why the order of the steps matters there:
 * files add drag items and so move the current one.
 */
#include "shell/drag/drag_data.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "files/items/file_item_methods.h"
#include "graphics/bmp/dib_conversions.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/argb_picture.h"
#include "graphics/pictures/dib_picture.h"
#include "shell/drag/com_object.h"
#include "shell/drag/drag_package.h"
#include "shell/drag/drop_files_format.h"

// Ties the constant of the drop-files format code to the Windows structure: the build stops if the
// two sizes ever differ.
static_assert(sizeof(DROPFILES) == kDropFilesHeaderSize);

namespace {

// One format of a data object with its bytes (copied into a new global
// block for every GetData: the receiver owns and frees what it gets).
struct Payload {
  CLIPFORMAT format;
  std::vector<uint8_t> bytes;
};

// Goes through UTF-8 whatever the record's encoding is. The converted record is a reference of its
// own and is released here; when there is none the result is empty.
std::wstring WideOf(StringRecord* text) {
  StringRecord* in = text;
  StringRecord* utf8 = nullptr;
  StringToUTF8(&in, &utf8);
  const std::string_view bytes(reinterpret_cast<const char*>(StringTextOf(utf8)),
                               utf8 ? utf8->length : 0);
  std::wstring wide = WideFromUTF8(bytes);
  if (utf8) StringRelease(utf8);
  return wide;
}

StringRecord* Utf8Of(std::wstring_view wide) {
  const std::string utf8 = UTF8FromWide(wide);
  return StringMake(utf8.data(), uint32_t(utf8.size()), Encoding::UTF8);
}

// The + 1 copies the terminating null too, which receivers of CF_UNICODETEXT need to find the end:
// "Hi" adds 3 units, 6 bytes.
void AppendWide(std::vector<uint8_t>* out, const std::wstring& text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
  out->insert(out->end(), p, p + (text.size() + 1) * sizeof(wchar_t));
}

// Copies the whole allocated block, which Windows may have made larger than the sender asked for,
// so text readers must look for their own terminator. A null block, or one that cannot be locked,
// gives no bytes.
std::vector<uint8_t> BytesOfBlock(HGLOBAL block) {
  std::vector<uint8_t> out;
  if (!block) return out;
  const SIZE_T size = GlobalSize(block);
  if (const void* p = GlobalLock(block)) {
    out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
    GlobalUnlock(block);
  }
  return out;
}

// The package's payloads, in the order a receiver should prefer them.
std::vector<Payload> PayloadsOf(DragPackageData* d) {
  std::vector<Payload> out;
  // Text and the picture are taken once, from the first entry that gives them, while files are
  // gathered from every item. The data pointers in the raw list are borrowed from the entries, so
  // the package must not change until this function has copied them.
  bool text = false, picture = false;
  std::vector<std::wstring> files;
  std::vector<std::pair<std::wstring, StringRecord*>> raw;  // type text, data
  for (DragPackageItem* item = d->first; item; item = item->next) {
    for (const DragDataEntry& e : item->entries) {
      switch (e.type) {
        case kDragTypeText:
          if (!text) {
            text = true;
            Payload p{CF_UNICODETEXT, {}};
            AppendWide(&p.bytes, WideOf(e.data));
            out.push_back(std::move(p));
          }
          break;
        case kDragTypeFolder:
          if (e.folderItem) {
            StringRecord* path = FileItemObjectNativePath(e.folderItem);
            if (path && path->length) {
              // Folders travel as the shell names them, without the
              // separator at the end (a drive's root keeps its own).
              std::wstring wide = WideOf(path);
              // "C:\" has 3 characters and stays as it is; "C:\Docs\" has 8 and becomes "C:\Docs".
              if (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
              files.push_back(std::move(wide));
            }
            StringRelease(path);
          }
          break;
        case kDragTypePicture:
          if (!picture && e.picture) {
            PicturePort* port = PicturePortOf(e.picture);
            HGLOBAL block = nullptr;
            // Only these two kinds of picture can be packed. With any other the block stays null
            // and the flag unset, so a later picture entry still gets its chance.
            if (auto* dib = dynamic_cast<DibPicture*>(port))
              block = dib->DibToPackedDib(false);
            else if (auto* argb = dynamic_cast<ArgbPicture*>(port))
              block = argb->ToPackedDib();
            if (block) {
              picture = true;
              out.push_back({CF_DIB, BytesOfBlock(block)});
              GlobalFree(block);
            }
          }
          break;
        case kDragTypeRaw: {
          // A private entry is not remembered as seen, so a public one of the same type in a later
          // item is still offered.
          if (e.isPrivate) break;  // meant for the application alone
          const std::wstring type = WideOf(e.flavour);
          // An entry without a type text counts as seen from the start and is dropped, since there
          // is no name to register. For equal types the first one wins.
          bool seen = type.empty();
          for (const auto& r : raw) seen = seen || r.first == type;
          if (!seen) raw.emplace_back(type, e.data);
          break;
        }
        default:
          break;
      }
    }
  }
  if (!files.empty()) {
    std::vector<std::u16string> paths;
    // Both character types are 16 bits wide on Windows, so the paths are copied unit by unit
    // without conversion.
    for (const std::wstring& f : files) paths.emplace_back(f.begin(), f.end());
    out.push_back({CF_HDROP, DropFilesEncode(paths)});
  }
  for (const auto& r : raw) {
    // Registering a name that is already known returns the same number in every process of the
    // session, which is how a receiver finds the data by its type text. Zero means failure, and
    // only that format is left out.
    const UINT format = RegisterClipboardFormatW(r.first.c_str());
    if (!format) continue;
    const uint8_t* bytes = r.second ? StringBytes(r.second) : nullptr;
    out.push_back({CLIPFORMAT(format),
                   std::vector<uint8_t>(bytes, bytes + (r.second ? r.second->length : 0))});
  }
  return out;
}

// Walks its own copy of the format list, so it stays usable after the data object is gone. The
// position never passes the end of the list.
class FormatEnumerator final : public ComObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
 public:
  explicit FormatEnumerator(std::vector<FORMATETC> formats, size_t at = 0)
      : formats_(std::move(formats)), at_(at) {}
  // S_OK means that the full count was delivered. With 3 formats and the position at 2, asking for
  // 2 gives one format, sets *fetched to 1 and returns S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < formats_.size()) out[n++] = formats_[at_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The position may run past the end for a moment and is then cut back: with 3 formats,
    // skipping 5 from position 1 gives 6, which becomes 3.
    at_ += count;
    if (at_ <= formats_.size()) return S_OK;
    at_ = formats_.size();
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  // The copy continues from the same position, and its first reference belongs to the caller.
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) FormatEnumerator(formats_, at_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<FORMATETC> formats_;
  size_t at_;
};

// Read-only: the payloads are fixed at construction, so repeated requests give the same bytes, and
// the calls that would write data or watch for changes are refused.
class PackageDataObject final : public ComObject<IDataObject, IID_IDataObject> {
 public:
  explicit PackageDataObject(std::vector<Payload> payloads) : payloads_(std::move(payloads)) {}
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    const Payload* p = Find(format);
    if (!p) return DV_E_FORMATETC;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    // An empty payload still gets one byte, because a movable block of size zero is created as
    // discarded and cannot be locked.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, p->bytes.empty() ? 1 : p->bytes.size());
    if (!block) return E_OUTOFMEMORY;
    if (void* to = GlobalLock(block)) {
      if (!p->bytes.empty()) std::memcpy(to, p->bytes.data(), p->bytes.size());
      GlobalUnlock(block);
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object named, ReleaseStgMedium frees the block itself, which hands its
    // ownership to the receiver.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Makes the same checks in the same order as GetData, but without allocating anything.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (!Find(format)) return DV_E_FORMATETC;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    // Keeps the order of the payloads, since receivers take the enumeration order as the order of
    // preference.
    std::vector<FORMATETC> formats;
    for (const Payload& p : payloads_)
      formats.push_back({p.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *out = new (std::nothrow) FormatEnumerator(std::move(formats));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  // Other aspects, such as an icon or a thumbnail, match nothing. The index and target device of
  // the request are not compared.
  const Payload* Find(const FORMATETC* format) const {
    if (format->dwAspect != DVASPECT_CONTENT) return nullptr;
    for (const Payload& p : payloads_)
      if (p.format == format->cfFormat) return &p;
    return nullptr;
  }
  std::vector<Payload> payloads_;
};

// The data of one format as bytes; false when the object does not give it
// as global memory.
bool DataOf(IDataObject* data, CLIPFORMAT format, std::vector<uint8_t>* out) {
  FORMATETC f{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&f, &medium) != S_OK) return false;
  const bool ok = medium.tymed == TYMED_HGLOBAL && medium.hGlobal;
  // The bytes must be copied before the medium is released. When the result is false, *out keeps
  // its earlier content, so callers that reuse one buffer have to test the result first.
  if (ok) *out = BytesOfBlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return ok;
}

// An odd last byte is lost in the division, and everything from the first null on is cut, which
// removes padding. Without a null the whole block is text.
std::wstring WideOfBytes(const std::vector<uint8_t>& bytes) {
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

// The paths of a CF_HDROP block, read within the block (a foreign block
// may lack its terminators); ANSI paths come in the sender's code page.
std::vector<std::wstring> PathsOf(const std::vector<uint8_t>& bytes) {
  bool wide = false;
  std::vector<std::wstring> paths;
  for (const DropFilesPath& path : DropFilesParse(bytes.data(), bytes.size(), &wide)) {
    std::wstring text;
    if (wide) {
      text.assign(path.wide.begin(), path.wide.end());
    } else {
      // The first call measures and the second converts. The length is passed explicitly, so no
      // terminator is needed or counted; a path that cannot be converted stays empty and is
      // skipped below.
      const int n = MultiByteToWideChar(CP_ACP, 0, path.ansi.data(), int(path.ansi.size()),
                                        nullptr, 0);
      text.resize(size_t(n));
      if (n)
        MultiByteToWideChar(CP_ACP, 0, path.ansi.data(), int(path.ansi.size()), text.data(), n);
    }
    if (!text.empty()) paths.push_back(std::move(text));
  }
  return paths;
}

// Writes to the current drag item. A path that yields no item leaves that drag item without a
// folder entry. The setter takes a reference of its own, so the local one is released.
void SetFolderItem(RuntimeObject* package, const std::wstring& path) {
  StringRecord* text = Utf8Of(path);
  RuntimeObject* item = FileItemObjectFromPathResolved(&text, 0);
  StringRelease(text);
  if (item) DragFolderItemSet(package, 0, item);
  ObjectRelease(item);
}

}  // namespace

void* DragDataObjectCreate(RuntimeObject* package) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d) return nullptr;
  // The nothrow form covers only the object itself; the vectors may still throw, and an exception
  // must not leave a noexcept function.
  try {
    auto* object = new (std::nothrow) PackageDataObject(PayloadsOf(d));
    // Converted to the interface before it becomes void*, because users of the pointer cast it
    // straight back to IDataObject*.
    return object ? static_cast<IDataObject*>(object) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

RuntimeObject* DragPackageFromDataObject(void* dataObject, int32_t action) noexcept {
  auto* data = static_cast<IDataObject*>(dataObject);
  RuntimeObject* package = ClassRefNewInstance(DragPackageClassRef());
  DragPackageData* d = DragPackageOf(package);
  if (!d) {
    ObjectRelease(package);
    return nullptr;
  }
  d->action = action;
  // Without a data object the package carries only the action and its one empty item.
  if (!data) return package;
  try {
    std::vector<uint8_t> bytes;
    if (DataOf(data, CF_UNICODETEXT, &bytes)) {
      StringRecord* text = Utf8Of(WideOfBytes(bytes));
      DragTextSet(package, 0, text);
      StringRelease(text);
    }
    if (DataOf(data, CF_DIB, &bytes) && !bytes.empty()) {
      // The conversion takes a global block, so the bytes go back into a new one, which is freed
      // below whether or not a picture came of it.
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      if (void* to = block ? GlobalLock(block) : nullptr) {
        std::memcpy(to, bytes.data(), bytes.size());
        GlobalUnlock(block);
        if (DibPicture* port = PackedDibToPicture(block)) {
          RuntimeObject* picture = PictureObjectWrap(port);
          if (picture) DragPictureSet(package, 0, picture);
          ObjectRelease(picture);
        }
      }
      if (block) GlobalFree(block);
    }
    IEnumFORMATETC* formats = nullptr;
    if (data->EnumFormatEtc(DATADIR_GET, &formats) == S_OK && formats) {
      FORMATETC f;
      ULONG got = 0;
      while (formats->Next(1, &f, &got) == S_OK && got == 1) {
        // A target device handed out by an enumerator belongs to the caller and comes from the COM
        // task allocator.
        if (f.ptd) CoTaskMemFree(f.ptd);
        if (f.cfFormat < 0xC000) continue;  // only registered formats are named
        wchar_t name[256];
        const int n = GetClipboardFormatNameW(f.cfFormat, name, 256);
        if (n <= 0 || !DataOf(data, f.cfFormat, &bytes)) continue;
        StringRecord* type = Utf8Of(std::wstring_view(name, size_t(n)));
        // The bytes have no known text encoding and are kept as they came.
        StringRecord* value = StringMake(bytes.data(), uint32_t(bytes.size()), Encoding::Unknown);
        DragRawDataSet(package, type, value);
        StringRelease(value);
        StringRelease(type);
      }
      formats->Release();
    }
    // Files last: each further file is a drag item of its own after the
    // first, which carries the other data too.
    if (DataOf(data, CF_HDROP, &bytes)) {
      const std::vector<std::wstring> paths = PathsOf(bytes);
      for (size_t i = 0; i < paths.size(); ++i) {
        // Adding an item makes it the current one, which is where the folder item then goes. Three
        // paths add two items, since the first path uses the item that already exists.
        if (i > 0) DragItemAdd(package, 0, 0, 0, 0);
        SetFolderItem(package, paths[i]);
      }
      // The loop leaves the last item current, so reading is set back to the first.
      d->current = d->first;
    }
  } catch (...) {
    // Whatever was stored before the failure stays in the package, which is still returned.
    RT_CHECK_FAILED("no memory for a dropped package");
  }
  return package;
}
