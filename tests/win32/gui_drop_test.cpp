// The OLE drop target under Wine: what a drag over the editor is told, what a drop hands
// to the views, hostile data objects, shell shortcuts, and targets made and deleted as the
// frame registers and revokes them.
#include <gtest/gtest.h>
#include <ole2.h>
#include <shlobj.h>
#include <stdlib.h>
#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gui/Frame.h"
#include "gui/platform/win32/FileDropTarget.h"
#include "gui/platform/win32/Win32.h"
#include "tests/conformance/frame_probes.h"
#include "tests/win32/GdiObjectCounter.h"
#include "tests/win32/test_data_object.h"
#include "tests/win32/test_windows.h"

namespace {

using Calls = std::vector<std::string>;

constexpr Rect kEditorSize{0, 0, 198, 214};
constexpr DWORD kAnyEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// A frame in a host window with one view over all of it that takes or declines drops.
class DropTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    host = makeHostWindow();
    frame = std::make_unique<Frame>(kEditorSize, toWindowHandle(host), nullptr);
    view = new ProbeView("view", kEditorSize, &log);
    frame->addView(view);
    log.take();
    POINT origin{0, 0};
    ClientToScreen(host, &origin);
    SetCursorPos(origin.x + 30, origin.y + 40);
  }
  void TearDown() override {
    frame.reset();
    DestroyWindow(host);
  }
  // A whole drag: enter, one move, and the drop; answers the drop's effect.
  DWORD dragAndDrop(TestDataObject& data, DWORD keys = 0) {
    FileDropTarget target(frame.get());
    DWORD effect = kAnyEffect;
    target.DragEnter(&data, keys, POINTL{0, 0}, &effect);
    effect = kAnyEffect;
    target.DragOver(keys, POINTL{0, 0}, &effect);
    effect = kAnyEffect;
    EXPECT_EQ(target.Drop(&data, keys, POINTL{5, 5}, &effect), S_OK);
    return effect;
  }

  CallLog log;
  HWND host = nullptr;
  std::unique_ptr<Frame> frame;
  ProbeView* view = nullptr;
};

TEST_F(DropTarget, TellsTheDragWhetherItsDataWouldBeTaken) {
  TestDataObject text, files, both, image;
  text.setText("a", 2);
  files.setFiles({"C:\\a.wav"});
  both.setText("a", 2);
  both.setFiles({"C:\\a.wav"});
  const struct {
    IDataObject* data;
    DWORD keys;
    DWORD effect;
  } cases[] = {
      {&text, 0, DROPEFFECT_MOVE},           {&text, MK_CONTROL, DROPEFFECT_COPY},
      {&files, MK_LBUTTON, DROPEFFECT_MOVE}, {&files, MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY},
      {&both, 0, DROPEFFECT_MOVE},           {&image, 0, DROPEFFECT_NONE},
      {&image, MK_CONTROL, DROPEFFECT_NONE}, {nullptr, 0, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    FileDropTarget target(frame.get());
    DWORD effect = kAnyEffect;
    EXPECT_EQ(target.DragEnter(c.data, c.keys, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    // Every move answers again from the keys; the point plays no part.
    effect = kAnyEffect;
    EXPECT_EQ(target.DragOver(c.keys, POINTL{-5, 99999}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(target.DragLeave(), S_OK);
  }
  EXPECT_EQ(log.take(), Calls{});
}

TEST_F(DropTarget, ADropHandsTextOrPathsToTheViewWithThePointersPosition) {
  TestDataObject both;
  both.setText(std::string("hello", 6), 16);
  both.setFiles({"C:\\a.wav"});
  // Text is preferred; count is the block's size; the position is the pointer's.
  EXPECT_EQ(dragAndDrop(both), DWORD(DROPEFFECT_NONE));  // the view declined
  EXPECT_EQ(log.take(), (Calls{"view.drop(30,40) 16/1"}));
  EXPECT_EQ(view->dropped, (std::vector<std::string>{"hello"}));

  TestDataObject files;
  files.setFiles({"C:\\music\\one.wav", "D:\\two.aif", "C:\\three.flac"});
  view->takesDrops = true;
  EXPECT_EQ(dragAndDrop(files, MK_CONTROL), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(log.take(), (Calls{"view.drop(30,40) 3/0"}));
  EXPECT_EQ(view->dropped,
            (std::vector<std::string>{"C:\\music\\one.wav", "D:\\two.aif", "C:\\three.flac"}));
  EXPECT_EQ(dragAndDrop(files), DWORD(DROPEFFECT_MOVE));

  // A block without a terminator inside its size reaches the view terminated.
  TestDataObject bare;
  bare.setText("abc", 3);
  dragAndDrop(bare);
  EXPECT_EQ(view->dropped, (std::vector<std::string>{"abc"}));
}

TEST_F(DropTarget, HostileDataEndsSilentlyWithTheMediumReleased) {
  view->takesDrops = true;
  const auto prepare = [](TestDataObject& data, int which) {
    switch (which) {
      case 0: data.setText("a", 2), data.failGetData = true; break;
      case 1: data.setFiles({"C:\\a"}), data.failGetData = true; break;
      case 2: data.setText("a", 2), data.nullHandle = true; break;
      case 3: data.setFiles({"C:\\a"}), data.nullHandle = true; break;
      case 4: data.setText("", 0); break;  // a zero-sized block
      case 5: data.setFiles({}); break;    // a drop handle of no files
    }
  };
  for (int which = 0; which < 6; ++which) {
    MediumReleaser releaser;
    TestDataObject data;
    prepare(data, which);
    data.releaser = &releaser;
    EXPECT_EQ(dragAndDrop(data), DWORD(DROPEFFECT_NONE)) << which;
    EXPECT_EQ(log.take(), Calls{}) << which;
    // Whatever was delivered was given back, once.
    EXPECT_EQ(releaser.releases, data.failGetData ? 0 : 1) << which;
    data.freeHandedOver();
  }
}

// A source that hands over another kind of medium than the global memory asked for: it
// reaches no view, and it is released as its kind is (a stream loses the receiver's
// reference), not freed as a memory block.
TEST_F(DropTarget, AMediumOfAnotherKindIsReleasedAsItsKindIsAndReachesNoView) {
  view->takesDrops = true;
  for (bool files : {false, true}) {
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const char bytes[] = "C:\\a.wav";
    ULONG written = 0;
    stream->Write(bytes, sizeof bytes, &written);
    TestDataObject data;
    if (files) {
      data.setFiles({"C:\\a.wav"});
    } else {
      data.setText("a", 2);
    }
    data.stream = stream;
    EXPECT_EQ(dragAndDrop(data), DWORD(DROPEFFECT_NONE)) << files;
    EXPECT_EQ(log.take(), Calls{}) << files;
    // Ours is the last reference left.
    EXPECT_EQ(stream->Release(), 0u) << files;
  }
}

namespace nothrow_failures {
// Array allocations of exactly this size made with std::nothrow fail after `allowed` of
// them have succeeded; 0 turns failing off.
size_t size = 0;
int allowed = 0;
}  // namespace nothrow_failures

// Memory running out while the paths are collected: the drop reaches no view, rather than
// a list that looks whole and is not.
TEST_F(DropTarget, MemoryRunningOutWhileCollectingPathsDeliversNoShortenedList) {
  view->takesDrops = true;
  TestDataObject data;
  data.setFiles({"C:\\one.wav", "C:\\two.wav", "C:\\three.wav"});
  for (int allowed : {0, 1, 2}) {
    nothrow_failures::size = 1024;
    nothrow_failures::allowed = allowed;
    dragAndDrop(data);
    nothrow_failures::size = 0;
    EXPECT_EQ(log.take(), Calls{}) << allowed;
  }
  dragAndDrop(data);
  EXPECT_EQ(log.take(), (Calls{"view.drop(30,40) 3/0"}));
}

TEST_F(DropTarget, LongPathsAndLongListsAreCutOrPassedWhole) {
  view->takesDrops = true;
  const std::string longest = "C:\\" + std::string(1020, 'a');  // 1023 characters
  const std::string tooLong = "C:\\" + std::string(1500, 'b');
  TestDataObject data;
  data.setFiles({longest, tooLong});
  dragAndDrop(data);
  ASSERT_EQ(view->dropped.size(), 2u);
  EXPECT_EQ(view->dropped[0], longest);
  EXPECT_EQ(view->dropped[1], tooLong.substr(0, 1023));

  std::vector<std::string> many;
  for (int i = 0; i < 10000; ++i) many.push_back("C:\\f" + std::to_string(i));
  TestDataObject lots;
  lots.setFiles(many);
  log.take();
  dragAndDrop(lots);
  EXPECT_EQ(log.take(), (Calls{"view.drop(30,40) 10000/0"}));
  EXPECT_EQ(view->dropped, many);
}

// A file and shell shortcuts to it, in a folder of their own.
class Shortcuts : public DropTarget {
 protected:
  void SetUp() override {
    DropTarget::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "brakkel drop " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    target = folder + "\\a long target name.wav";
    writeFile(target);
  }
  void TearDown() override {
    for (const auto& file : made) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
    DropTarget::TearDown();
  }
  void writeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(file);
    made.push_back(path);
  }
  // Saves a shortcut to what with the shell link object.
  void makeShortcut(const std::string& path, const std::string& what) {
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    link->SetPath(what.c_str());
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    EXPECT_EQ(file->Save(wide, TRUE), S_OK);
    file->Release();
    link->Release();
    made.push_back(path);
  }
  static std::string longPath(const std::string& path) {
    char out[MAX_PATH] = {};
    GetLongPathNameA(path.c_str(), out, MAX_PATH);
    return out;
  }

  std::string folder;
  std::string target;
  std::vector<std::string> made;
};

TEST_F(Shortcuts, AreReplacedByTheirTargetsShortPathOnlyWhenTheNameEndsInLnk) {
  const std::string upper = folder + "\\X.LNK";
  makeShortcut(upper, target);
  const std::string notOne = folder + "\\x.lnk.txt";
  writeFile(notOne);
  const std::string broken = folder + "\\broken.lnk";
  const std::string gone = folder + "\\gone.wav";
  writeFile(gone);
  makeShortcut(broken, gone);
  DeleteFileA(gone.c_str());

  view->takesDrops = true;
  TestDataObject data;
  data.setFiles({upper, notOne, broken, target});
  const DWORD started = GetTickCount();
  dragAndDrop(data);
  // No dialog was waited for: the search gives up within its half second.
  EXPECT_LT(GetTickCount() - started, 5000u);
  ASSERT_EQ(view->dropped.size(), 4u);
  // The target, in its short form where the file system has one (Wine gives the long one).
  EXPECT_EQ(longPath(view->dropped[0]), longPath(target));
  EXPECT_EQ(view->dropped[1], notOne);
  EXPECT_EQ(view->dropped[2], broken);
  EXPECT_EQ(view->dropped[3], target);

  char buffer[1024];
  lstrcpynA(buffer, upper.c_str(), sizeof buffer);
  EXPECT_TRUE(FileDropTarget::resolveShortcut(buffer, buffer, sizeof buffer));
  EXPECT_EQ(longPath(buffer), longPath(target));
  lstrcpynA(buffer, notOne.c_str(), sizeof buffer);
  EXPECT_FALSE(FileDropTarget::resolveShortcut(buffer, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, notOne.c_str());
}

TEST(DropRegistration, TwoHundredFramesMakeAndDeleteOneTargetEach) {
  HWND host = makeHostWindow();
  GdiObjectCounter gdi;
  const auto cycle = [&] {
    Frame frame(kEditorSize, toWindowHandle(host), nullptr);
    EXPECT_TRUE(frame.isFileDropEnabled());
    // Asking again changes nothing: one target per window.
    EXPECT_TRUE(frame.enableFileDrop(true));
  };
  // Objects made once per process exist after the first cycle. No messages are pumped
  // between the counts: Wine keeps a few objects that pending messages would free.
  cycle();
  const int32_t madeBefore = FileDropTarget::constructedCount();
  const int32_t deletedBefore = FileDropTarget::destroyedCount();
  const int gdiBefore = gdi.count();
  for (int i = 0; i < 200; ++i) cycle();
  EXPECT_EQ(FileDropTarget::constructedCount() - madeBefore, 200);
  EXPECT_EQ(FileDropTarget::destroyedCount() - deletedBefore, 200);
  EXPECT_EQ(gdi.count(), gdiBefore);
  // Every frame's window went with it (Wine does not count USER objects).
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);

  // A frame whose window went with its parent revoked its target on the way.
  HWND doomed = makeHostWindow();
  const int32_t deletedBeforeParent = FileDropTarget::destroyedCount();
  {
    Frame frame(kEditorSize, toWindowHandle(doomed), nullptr);
    DestroyWindow(doomed);
    EXPECT_FALSE(frame.isFileDropEnabled());
    EXPECT_EQ(FileDropTarget::destroyedCount(), deletedBeforeParent + 1);
  }
  DestroyWindow(host);
}

// A drag source may hold the target past the registration: a drop that comes after the
// frame is gone answers S_OK, reports no effect and reaches nothing.
TEST(DropRegistration, ADropAfterTheFrameIsGoneReachesNothing) {
  HWND host = makeHostWindow();
  CallLog log;
  auto frame = std::make_unique<Frame>(kEditorSize, toWindowHandle(host), nullptr);
  auto* view = new ProbeView("view", kEditorSize, &log);
  view->takesDrops = true;
  frame->addView(view);
  FileDropTarget* target = FileDropTarget::registeredFor(frame->getWindow());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->frame, frame.get());
  target->AddRef();  // the source's
  frame.reset();
  EXPECT_EQ(target->frame, nullptr);
  log.take();
  TestDataObject data;
  data.setText("late", 5);
  DWORD effect = kAnyEffect;
  EXPECT_EQ(target->Drop(&data, 0, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_EQ(target->Release(), 0u);
  DestroyWindow(host);
}

TEST(DropTargetObject, CountsReferencesAndAnswersOnlyItsInterfaces) {
  auto* target = new FileDropTarget(nullptr);
  const int32_t deletedBefore = FileDropTarget::destroyedCount();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDropTarget*>(target));
  EXPECT_EQ(target->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(target->refCount, 2);
  EXPECT_EQ(target->Release(), 1u);
  // Without a frame a drop does nothing, and still answers S_OK.
  TestDataObject data;
  data.setText("a", 2);
  DWORD effect = kAnyEffect;
  EXPECT_EQ(target->Drop(&data, 0, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(FileDropTarget::destroyedCount(), deletedBefore + 1);
}

}  // namespace

// The drop target's own allocations come here (the test program links the toolkit in).
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (nothrow_failures::size != 0 && size == nothrow_failures::size) {
    if (nothrow_failures::allowed == 0) return nullptr;
    --nothrow_failures::allowed;
  }
  return malloc(size == 0 ? 1 : size);
}
