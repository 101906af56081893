#include "gui/platform/win32/FileDropTarget.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <string.h>

#include <memory>
#include <new>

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

// The window property that holds the registered target, with a reference of its own.
constexpr char kTargetProperty[] = "BrakkelDropTarget";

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
    // Only global memory is read; whatever came is given back as its kind requires (the
    // source's release interface, or the system's freeing of that kind of medium).
    if (fetch(data, CF_TEXT, medium)) {
      taken = medium.tymed == TYMED_HGLOBAL && dropText(medium);
      ReleaseStgMedium(&medium);
    } else if (fetch(data, CF_HDROP, medium)) {
      taken = medium.tymed == TYMED_HGLOBAL && dropFiles(medium);
      ReleaseStgMedium(&medium);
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
  // One buffer per path, all freed on the way out. When memory runs out the drop reaches
  // no view: a list missing paths for that reason would look whole to the view.
  std::unique_ptr<char*[]> items(new (std::nothrow) char*[announced]());
  if (items == nullptr) {
    return false;
  }
  struct Buffers {
    char** items;
    UINT count;
    ~Buffers() {
      for (UINT i = 0; i < count; ++i) delete[] items[i];
    }
  } buffers{items.get(), announced};
  UINT collected = 0;
  for (UINT i = 0; i < announced; ++i) {
    if (items[collected] == nullptr) {
      items[collected] = new (std::nothrow) char[kPathCapacity];
      if (items[collected] == nullptr) {
        return false;
      }
    }
    char* path = items[collected];
    path[0] = '\0';
    // A path the system cannot give is left out; its buffer serves the next one.
    if (DragQueryFileA(drop, i, path, kPathCapacity) == 0) {
      continue;
    }
    path[kPathCapacity - 1] = '\0';
    resolveShortcut(path, path, int32_t(kPathCapacity));
    path[kPathCapacity - 1] = '\0';
    ++collected;
  }
  if (collected == 0) {
    return false;
  }
  return frame->windowDropped(items.get(), int32_t(collected), 0);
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

FileDropTarget* FileDropTarget::registeredFor(void* window) {
  return static_cast<FileDropTarget*>(GetPropA(static_cast<HWND>(window), kTargetProperty));
}

namespace backend {

bool registerDropTarget(WindowHandle window, Frame* frame) {
  HWND handle = toHwnd(window);
  auto* target = new (std::nothrow) FileDropTarget(frame);
  if (target == nullptr) {
    return false;
  }
  // The window's property holds one reference while the registration lasts, so that revoking
  // can still reach the target; released at once when the system refuses it.
  target->AddRef();
  if (RegisterDragDrop(handle, target) != S_OK) {
    target->Release();
    return false;
  }
  if (!SetPropA(handle, kTargetProperty, target)) {
    RevokeDragDrop(handle);
    target->Release();
    return false;
  }
  return true;
}

void revokeDropTarget(WindowHandle window) {
  HWND handle = toHwnd(window);
  auto* target = static_cast<FileDropTarget*>(RemovePropA(handle, kTargetProperty));
  // A source may hold the target beyond the registration; its drop then reaches no frame.
  if (target != nullptr) {
    target->frame = nullptr;
  }
  RevokeDragDrop(handle);
  if (target != nullptr) {
    target->Release();
  }
}

}  // namespace backend
