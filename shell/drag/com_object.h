// The reference counting and interface query every COM object of the drag
// and drop code shares: one interface besides IUnknown, a count that starts
// at one for the maker's reference, and deletion when it reaches zero.
// Single-threaded (the objects live in the user-interface apartment).
#pragma once

#include <windows.h>
#include <ole2.h>

template <typename Interface, const IID& OwnIid>
class ComObject : public Interface {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  // Gives the object for IUnknown and `OwnIid` (adding a reference);
  // E_POINTER for a null `out`, E_NOINTERFACE (with *out null) otherwise.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, OwnIid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  // Deletes the object when the last reference goes; returns the count left.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ULONG count_ = 1;
};
