#include "gui/platform/win32/FileDropTarget.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <string.h>

#include <memory>
#include <new>
#include <vector>

#include "gui/Frame.h"
#include "gui/platform/Backend.h"
#include "gui/platform/win32/Win32.h"

namespace {

// Each path is fetched into, and handed on in, a buffer of this many characters.
constexpr UINT kPathCapacity = 1024;
// Resolve's flags: never show a dialog, take any match, and search at most 500 ms (the
// time-out goes in the high word).
constexpr DWORD kResolveFlags = (500u << 16) | SLR_NO_UI | SLR_ANY_MATCH;

int32_t constructed = 0;
int32_t destroyed = 0;

FORMATETC formatOf(CLIPFORMAT format) {
  FORMATETC described{};
  described.cfFormat = format;
  described.ptd = nullptr;
  described.dwAspect = DVASPECT_CONTENT;
  described.lindex = -1;
  described.tymed = TYMED_HGLOBAL;
  return described;
}

bool offers(IDataObject* data, CLIPFORMAT format) {
  FORMATETC described = formatOf(format);
  return data->QueryGetData(&described) == S_OK;
}

bool fetch(IDataObject* data, CLIPFORMAT format, STGMEDIUM& medium) {
  FORMATETC described = formatOf(format);
  medium = STGMEDIUM{};
  return data->GetData(&described, &medium) == S_OK;
}

void releaseMedium(STGMEDIUM& medium) {
  if (medium.pUnkForRelease != nullptr) {
    medium.pUnkForRelease->Release();
  } else if (medium.hGlobal != nullptr) {
    GlobalFree(medium.hGlobal);
  }
}

bool endsInLnk(const char* path) {
  const char* dot = strrchr(path, '.');
  return dot != nullptr && lstrcmpiA(dot, ".lnk") == 0;
}

}  // namespace

FileDropTarget::FileDropTarget(Frame* owner)
    : refCount(0), acceptsData(false), frame(owner), lastEffect(DROPEFFECT_NONE) {
  ++constructed;
}

FileDropTarget::~FileDropTarget() { ++destroyed; }

int32_t FileDropTarget::constructedCount() { return constructed; }

int32_t FileDropTarget::destroyedCount() { return destroyed; }

HRESULT STDMETHODCALLTYPE FileDropTarget::QueryInterface(REFIID id, void** out) {
  if (out == nullptr) {
    return E_POINTER;
  }
  if (IsEqualIID(id, IID_IDropTarget) || IsEqualIID(id, IID_IUnknown)) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FileDropTarget::AddRef() { return ULONG(++refCount); }

ULONG STDMETHODCALLTYPE FileDropTarget::Release() {
  if (--refCount <= 0) {
    delete this;
    return 0;
  }
  return ULONG(refCount);
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                                    DWORD* effect) {
  acceptsData = data != nullptr && (offers(data, CF_TEXT) || offers(data, CF_HDROP));
  return DragOver(keyState, point, effect);
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD keyState, POINTL, DWORD* effect) {
  lastEffect = !acceptsData                   ? DROPEFFECT_NONE
               : (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY
                                              : DROPEFFECT_MOVE;
  if (effect != nullptr) {
    *effect = lastEffect;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() { return S_OK; }

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  bool taken = false;
  STGMEDIUM medium{};
  if (frame != nullptr && data != nullptr) {
    if (fetch(data, CF_TEXT, medium)) {
      taken = dropText(medium);
      releaseMedium(medium);
    } else if (fetch(data, CF_HDROP, medium)) {
      taken = dropFiles(medium);
      releaseMedium(medium);
    }
  }
  if (effect != nullptr) {
    *effect = taken ? lastEffect : DROPEFFECT_NONE;
  }
  DragLeave();
  return S_OK;
}

bool FileDropTarget::dropText(STGMEDIUM& medium) {
  if (medium.hGlobal == nullptr) {
    return false;
  }
  const void* block = GlobalLock(medium.hGlobal);
  const SIZE_T size = GlobalSize(medium.hGlobal);
  bool taken = false;
  if (block != nullptr && size != 0 && size <= SIZE_T(INT32_MAX - 1)) {
    // The block need not hold a terminator: views get a terminated copy of it.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
    if (text != nullptr) {
      memcpy(text.get(), block, size);
      text[size] = '\0';
      char* items[1] = {text.get()};
      taken = frame->windowDropped(items, int32_t(size), 1);
    }
  }
  if (block != nullptr) {
    GlobalUnlock(medium.hGlobal);
  }
  return taken;
}

bool FileDropTarget::dropFiles(STGMEDIUM& medium) {
  if (medium.hGlobal == nullptr) {
    return false;
  }
  HDROP drop = static_cast<HDROP>(medium.hGlobal);
  const UINT announced = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  if (announced == 0 || announced > UINT(INT32_MAX)) {
    return false;
  }
  std::vector<std::unique_ptr<char[]>> paths;
  paths.reserve(announced);
  for (UINT i = 0; i < announced; ++i) {
    std::unique_ptr<char[]> path(new (std::nothrow) char[kPathCapacity]);
    if (path == nullptr) {
      break;
    }
    path[0] = '\0';
    if (DragQueryFileA(drop, i, path.get(), kPathCapacity) == 0) {
      continue;  // a path that cannot be fetched is left out
    }
    path[kPathCapacity - 1] = '\0';
    resolveShortcut(path.get(), path.get(), int32_t(kPathCapacity));
    path[kPathCapacity - 1] = '\0';
    paths.push_back(std::move(path));
  }
  if (paths.empty()) {
    return false;
  }
  std::vector<char*> items;
  items.reserve(paths.size());
  for (const auto& path : paths) {
    items.push_back(path.get());
  }
  return frame->windowDropped(items.data(), int32_t(items.size()), 0);
}

bool FileDropTarget::resolveShortcut(const char* path, char* out, int32_t outCapacity) {
  if (path == nullptr || out == nullptr || outCapacity <= 0 || !endsInLnk(path)) {
    return false;
  }
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  HRESULT result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(result)) {
    WCHAR wide[2048];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, 2048) == 0) {
      result = E_FAIL;
    } else {
      result = file->Load(wide, STGM_READ);
    }
    if (SUCCEEDED(result)) {
      result = link->Resolve(nullptr, kResolveFlags);
    }
    if (SUCCEEDED(result)) {
      // Into a copy first: out may be path itself, and a failed GetPath leaves it alone.
      std::unique_ptr<char[]> target(new (std::nothrow) char[size_t(outCapacity)]);
      WIN32_FIND_DATAA found{};
      result = target == nullptr ? E_OUTOFMEMORY
                                 : link->GetPath(target.get(), outCapacity, &found, SLGP_SHORTPATH);
      // A shortcut whose target is gone passes under its own name: a path to nothing
      // would tell a view less than the shortcut does.
      if (result == S_OK) {
        target[outCapacity - 1] = '\0';
        if (GetFileAttributesA(target.get()) != INVALID_FILE_ATTRIBUTES) {
          lstrcpynA(out, target.get(), outCapacity);
        } else {
          result = E_FAIL;
        }
      } else if (SUCCEEDED(result)) {
        result = E_FAIL;  // S_FALSE: no path to give
      }
    }
    file->Release();
  }
  link->Release();
  return SUCCEEDED(result);
}

namespace backend {

bool registerDropTarget(WindowHandle window, Frame* frame) {
  auto* target = new (std::nothrow) FileDropTarget(frame);
  if (target == nullptr) {
    return false;
  }
  // Holding one reference across the call deletes a target the system refused.
  target->AddRef();
  const HRESULT result = RegisterDragDrop(toHwnd(window), target);
  target->Release();
  return result == S_OK;
}

void revokeDropTarget(WindowHandle window) { RevokeDragDrop(toHwnd(window)); }

}  // namespace backend
