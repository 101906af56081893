// The frame window's OLE drop target: tells a dragging program whether its data would be
// taken (text or a list of files), and on a drop hands the text, or the paths with shell
// shortcuts replaced by their targets, to the frame, which offers them to its views.
//
// Thread: the user-interface thread that registered it; the reference count is not
// interlocked. The last Release deletes the target.
#pragma once

#include <ole2.h>
#include <stdint.h>

class Frame;

// COM interfaces have no virtual destructor; the target deletes itself in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FileDropTarget : public IDropTarget {
 public:
  // refCount 0: RegisterDragDrop takes the references it needs.
  explicit FileDropTarget(Frame* frame);
  virtual ~FileDropTarget();
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  // The effect reported back is DROPEFFECT_NONE unless a view took the data, and then the
  // last DragOver's: the source must never delete originals that nobody took.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                 DWORD* effect) override;

  // Replaces a path ending in ".lnk" (any case) by its target's short path, in out (which
  // may be path itself) of outCapacity characters. True when the shortcut was resolved.
  static bool resolveShortcut(const char* path, char* out, int32_t outCapacity);

  // The target registered for the window by registerDropTarget (the window keeps one
  // reference on it while registered), or null.
  static FileDropTarget* registeredFor(void* window);

  // Targets made and deleted in this module so far, for leak checks.
  static int32_t constructedCount();
  static int32_t destroyedCount();

  int32_t refCount;
  bool acceptsData;
  // Cleared when the registration is revoked: a source may still hold the target and drop.
  Frame* frame;
  // What the last DragOver answered, reported by a drop that a view took.
  DWORD lastEffect;

 private:
  bool dropText(STGMEDIUM& medium);
  bool dropFiles(STGMEDIUM& medium);
};
#pragma GCC diagnostic pop
