// Starting a drag: the package's text goes to the platform's drag loop as
// an OLE data object (Unicode text), with a drop source that follows the
// mouse buttons and Escape.
#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "shell/drag/drag_package.h"
#include "shell/windowing/drag_run.h"

namespace {

class PackageDropSource final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
      *out = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ULONG count_ = 1;
};

// Offers one format, CF_UNICODETEXT, when the package holds text.
class PackageDataObject final : public IDataObject {
 public:
  explicit PackageDataObject(std::wstring text, bool hasText)
      : text_(std::move(text)), hasText_(hasText) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    const HRESULT ok = QueryGetData(format);
    if (ok != S_OK) return ok;
    const size_t bytes = (text_.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) return E_OUTOFMEMORY;
    void* p = GlobalLock(block);
    std::memcpy(p, text_.c_str(), bytes);
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (!hasText_ || format->cfFormat != CF_UNICODETEXT) return DV_E_FORMATETC;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  ULONG count_ = 1;
  std::wstring text_;
  bool hasText_;
};

}  // namespace

RT_ENTRY int32_t DragPackageStart(RuntimeObject* package) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d) {
    RT_CHECK_FAILED("not a drag package");
    return 0;
  }
  // The data travel from the first item, which is what a drop target
  // outside the application sees of the package.
  std::wstring text;
  bool hasText = false;
  if (d->first) {
    for (const DragDataEntry& entry : d->first->entries) {
      if (entry.type != kDragTypeText) continue;
      hasText = true;
      StringRecord* in = entry.data;
      StringRecord* utf8 = nullptr;
      StringToUTF8(&in, &utf8);
      const std::string_view bytes(reinterpret_cast<const char*>(StringTextOf(utf8)),
                                   utf8 ? utf8->length : 0);
      text = WideFromUTF8(bytes);
      if (utf8) StringRelease(utf8);
      break;
    }
  }
  auto* data = new (std::nothrow) PackageDataObject(std::move(text), hasText);
  auto* source = new (std::nothrow) PackageDropSource();
  uint32_t effect = DROPEFFECT_NONE;
  if (data && source) {
    ObjectRetain(package);
    effect = DragRun(static_cast<IDataObject*>(data), static_cast<IDropSource*>(source),
                     DROPEFFECT_COPY | DROPEFFECT_MOVE);
    ObjectRelease(package);
  } else {
    RT_CHECK_FAILED("no memory for a drag");
  }
  if (data) data->Release();
  if (source) source->Release();
  return int32_t(effect);
}
