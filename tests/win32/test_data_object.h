// A data object such as a dragging program offers: text, a file list, both or neither, with
// the faults a hostile source may have. Each GetData hands over a new global block, which
// the receiver releases through pUnkForRelease (counted here) or GlobalFree.
#pragma once

#include <ole2.h>
#include <shlobj.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Counts the releases a receiver makes of a medium handed over with it.
class MediumReleaser : public IUnknown {
 public:
  virtual ~MediumReleaser() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    ++releases;
    return 1;
  }
  int releases = 0;
};

class TestDataObject : public IDataObject {
 public:
  virtual ~TestDataObject() = default;

  // What is offered. text: the block's bytes (a terminator only if included); size: the
  // block's size, at least the text's.
  bool offersText = false;
  std::string text;
  SIZE_T textBlockSize = 0;
  bool offersFiles = false;
  std::vector<std::string> files;
  // Faults: GetData fails although QueryGetData says yes; the medium has no handle; the
  // medium is a stream (with one reference for the receiver) instead of global memory.
  bool failGetData = false;
  bool nullHandle = false;
  IStream* stream = nullptr;
  // When set, handed over as the medium's pUnkForRelease; the block is then freed here.
  MediumReleaser* releaser = nullptr;
  std::vector<HGLOBAL> handedOver;

  void setText(const std::string& bytes, SIZE_T blockSize) {
    offersText = true;
    text = bytes;
    textBlockSize = blockSize;
  }
  void setFiles(std::vector<std::string> paths) {
    offersFiles = true;
    files = std::move(paths);
  }
  void freeHandedOver() {
    for (HGLOBAL block : handedOver) GlobalFree(block);
    handedOver.clear();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (IsEqualIID(id, IID_IDataObject) || IsEqualIID(id, IID_IUnknown)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (format == nullptr || format->dwAspect != DVASPECT_CONTENT || format->lindex != -1 ||
        (format->tymed & TYMED_HGLOBAL) == 0) {
      return DV_E_FORMATETC;
    }
    if ((format->cfFormat == CF_TEXT && offersText) ||
        (format->cfFormat == CF_HDROP && offersFiles)) {
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    if (failGetData) return E_UNEXPECTED;
    *medium = STGMEDIUM{};
    if (stream != nullptr) {
      stream->AddRef();
      medium->tymed = TYMED_ISTREAM;
      medium->pstm = stream;
      return S_OK;
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->pUnkForRelease = releaser;
    if (nullHandle) return S_OK;
    medium->hGlobal = format->cfFormat == CF_TEXT ? textBlock() : dropBlock();
    if (releaser != nullptr) handedOver.push_back(medium->hGlobal);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    *out = nullptr;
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
  HGLOBAL textBlock() const {
    const SIZE_T size = textBlockSize < text.size() ? text.size() : textBlockSize;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block != nullptr && size != 0) {
      char* bytes = static_cast<char*>(GlobalLock(block));
      // Bytes beyond the text are not zero: an unterminated text runs into them.
      memset(bytes, 'x', size);
      memcpy(bytes, text.data(), text.size());
      GlobalUnlock(block);
    }
    return block;
  }
  // A drop handle: the DROPFILES header, then each path with its terminator, then one more.
  HGLOBAL dropBlock() const {
    SIZE_T size = sizeof(DROPFILES) + 1;
    for (const auto& path : files) size += path.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = FALSE;
    char* at = reinterpret_cast<char*>(header + 1);
    for (const auto& path : files) {
      memcpy(at, path.c_str(), path.size() + 1);
      at += path.size() + 1;
    }
    GlobalUnlock(block);
    return block;
  }
};
#pragma GCC diagnostic pop
