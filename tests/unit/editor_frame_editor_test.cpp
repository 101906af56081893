// FrameEditor on the headless back-end: registration with the effect, the editor requests
// with a frame in a virtual window, and the idle pump's timing on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/FrameEditor.h"
#include "gui/Frame.h"
#include "gui/platform/headless/Headless.h"
#include "host/ExtendedEffect.h"
#include "tests/conformance/frame_probes.h"
#include "tests/conformance/gui_printers.h"
#include "tests/plugin/PlainViewsEditor.h"

namespace {

using Calls = std::vector<std::string>;

// The host: counts idle queries (code 3) and lets a test answer them.
struct TestHost {
  int idleQueries = 0;
  std::function<void()> onIdle;
};
TestHost* currentHost = nullptr;

int32_t BRAKKEL_CDECL answerQuery(PluginDescriptor*, int32_t code, int32_t, int32_t, void*, float) {
  if (code == 3 && currentHost != nullptr) {
    ++currentHost->idleQueries;
    if (currentHost->onIdle) currentHost->onIdle();
  }
  return 0;
}

class TestEffect : public ExtendedEffect {
 public:
  TestEffect() : ExtendedEffect(answerQuery, 1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
};

class EditorFixture : public ::testing::Test {
 protected:
  EditorFixture() {
    currentHost = &host;
    parent.screenOrigin = Point{400, 300};
    headless::setClock(kStart);
    effect = std::make_unique<TestEffect>();
    editor = new PlainViewsEditor(effect.get());
  }
  ~EditorFixture() override { currentHost = nullptr; }

  int32_t request(int32_t code, void* ptr = nullptr) {
    return effect->dispatch(code, 0, 0, ptr, 0.0f);
  }
  headless::VirtualWindow* child() const {
    return parent.children.empty() ? nullptr : parent.children.front();
  }
  int draws() const {
    int n = 0;
    for (int i = 0; i < 3; ++i) n += editor->box(i)->draws;
    return n;
  }

  static constexpr uint32_t kStart = 1000;
  TestHost host;
  headless::VirtualWindow parent;
  std::unique_ptr<TestEffect> effect;
  PlainViewsEditor* editor;
};

TEST_F(EditorFixture, RegistersWithItsEffectAndAnswersItsSizeBeforeAnyWindow) {
  EXPECT_EQ(effect->editor, editor);
  EXPECT_EQ(effect->descriptor.flags & kFlagHasEditor, kFlagHasEditor);
  EXPECT_EQ(editor->frame, nullptr);
  EXPECT_EQ(editor->nextIdleTick, kStart);
  EditorRect* rect = nullptr;
  EXPECT_EQ(request(13, &rect), 1);
  ASSERT_EQ(rect, &editor->editorRect);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 214);
  EXPECT_EQ(rect->right, 198);
  // Closed: the wheel is not taken and nothing is touched.
  EXPECT_FALSE(editor->onWheel(1.0f));
  editor->redrawAll(nullptr);
  EXPECT_TRUE(parent.children.empty());
}

TEST_F(EditorFixture, OpensAFrameInTheHostsWindowIdlesItAndClosesIt) {
  // FrameEditor's own open only remembers the window and marks an update.
  FrameEditor bare(nullptr);
  EXPECT_EQ(bare.open(&parent), 0);
  EXPECT_TRUE(bare.updatePending);
  EXPECT_EQ(bare.parentWindow, &parent);
  EXPECT_EQ(bare.frame, nullptr);

  EXPECT_EQ(request(14, &parent), 1);
  ASSERT_NE(editor->frame, nullptr);
  EXPECT_EQ(editor->parentWindow, &parent);
  headless::VirtualWindow* window = child();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, editor->frame->getWindow());
  EXPECT_EQ(window->bounds, PlainViewsEditor::kSize);
  EXPECT_EQ(window->screenOrigin, (Point{400, 300}));
  EXPECT_EQ(window->title, "Window");

  // Before the window's first paint, idle consumes the update but draws nothing, even
  // with every view marked.
  for (int i = 0; i < 3; ++i) editor->box(i)->setNeedsRedraw(true);
  EXPECT_EQ(request(19), 0);
  EXPECT_EQ(editor->updates, 1);
  EXPECT_EQ(draws(), 0);
  EXPECT_EQ(window->surface->colorAt(30, 40), (Color{240, 240, 240, 0}));

  ASSERT_TRUE(headless::updateWindow(window));
  EXPECT_EQ(draws(), 3);
  EXPECT_EQ(window->surface->colorAt(30, 40), PlainViewsEditor::kColours[0]);
  // The next idle call draws exactly the views that still need it.
  request(19);
  EXPECT_EQ(draws(), 6);
  editor->box(1)->setNeedsRedraw(true);
  request(19);
  EXPECT_EQ(editor->box(0)->draws, 2);
  EXPECT_EQ(editor->box(1)->draws, 3);
  EXPECT_EQ(editor->updates, 1);
  editor->setParameter(0, 0.5f);
  EXPECT_TRUE(editor->updatePending);
  request(19);
  EXPECT_EQ(editor->updates, 2);

  // The full redraw draws every view on the window now.
  editor->redrawAll(nullptr);
  EXPECT_EQ(draws(), 10);

  EXPECT_EQ(request(15), 0);
  EXPECT_EQ(editor->frame, nullptr);
  EXPECT_TRUE(parent.children.empty());
  EXPECT_FALSE(headless::isClassRegistered(Frame::windowClassName()));
}

TEST_F(EditorFixture, TheWheelGoesToTheViewUnderThePointerWhileOpen) {
  request(14, &parent);
  CallLog log;
  auto* knob = new ProbeView("knob", Rect{20, 20, 60, 60}, &log);
  editor->frame->addView(knob);
  log.take();
  headless::setPointerPosition(Point{400 + 30, 300 + 45});
  EXPECT_TRUE(editor->onWheel(2.0f));
  // A canvas made on the window, and the pointer in frame coordinates.
  EXPECT_EQ(log.take(), (Calls{"knob.wheel(30,45) 2"}));
  knob->usesWheel = false;
  EXPECT_FALSE(editor->onWheel(2.0f));
  headless::setPointerPosition(Point{0, 0});
  EXPECT_FALSE(editor->onWheel(2.0f));
  request(15);
  EXPECT_EQ(log.take(), (Calls{"knob.wheel(30,45) 2", "knob.removed", "knob.deleted"}));
  EXPECT_FALSE(editor->onWheel(2.0f));
}

// What one pumpIdle call did.
struct PumpResult {
  uint64_t slept;
  bool worked;
  uint32_t nextIdleTick;
};

TEST_F(EditorFixture, PumpIdleWorksAtMostEveryFortySixToAHundredMilliseconds) {
  const auto pumpAt = [&](uint32_t now) {
    headless::setClock(now);
    const uint64_t sleptBefore = headless::sleptMilliseconds();
    const int idlesBefore = editor->idles;
    const int queriesBefore = host.idleQueries;
    editor->pumpIdle();
    const bool worked = editor->idles != idlesBefore;
    EXPECT_EQ(host.idleQueries - queriesBefore, worked ? 1 : 0);
    return PumpResult{headless::sleptMilliseconds() - sleptBefore, worked, editor->nextIdleTick};
  };
  // The very first call after construction runs at once.
  const PumpResult first = pumpAt(kStart);
  EXPECT_EQ(first.slept, 0u);
  EXPECT_TRUE(first.worked);
  EXPECT_EQ(first.nextIdleTick, kStart + 100);

  const struct {
    uint32_t after;  // ms after a call that worked
    uint64_t slept;
    bool worked;
  } cases[] = {
      {0, 4, false}, {10, 4, false}, {45, 4, false}, {46, 4, true},          {50, 4, true},
      {99, 4, true}, {100, 0, true}, {150, 0, true}, {0x80000005u, 0, true},  // a call long after
                                                                              // the last one is not
                                                                              // early
  };
  // The idle work takes time; the next turn still counts from before it.
  editor->duringIdle = [] { headless::advanceClock(7); };
  // Away from and across the tick count's wrap-around.
  for (const uint32_t start : {uint32_t(5000), uint32_t(0xFFFFFFC0u)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(start) + " + " + std::to_string(c.after));
      editor->nextIdleTick = start;  // as left by a call that worked at start - 100
      ASSERT_TRUE(pumpAt(start).worked);
      const PumpResult r = pumpAt(start + c.after);
      EXPECT_EQ(r.slept, c.slept);
      EXPECT_EQ(r.worked, c.worked);
      // The next turn counts from the time after the sleep: the clock is not read again.
      const uint32_t expectedNext =
          c.worked ? uint32_t(start + c.after + uint32_t(c.slept) + 100) : uint32_t(start + 100);
      EXPECT_EQ(r.nextIdleTick, expectedNext);
    }
    // A call that slept and then worked sets the next turn 104 ms ahead; when the tick
    // count has not moved by the next call (it steps by 10 to 16 ms), that call is early.
    SCOPED_TRACE(std::to_string(start) + " twice at + 50");
    editor->nextIdleTick = start;
    ASSERT_TRUE(pumpAt(start).worked);
    ASSERT_TRUE(pumpAt(start + 50).worked);
    const PumpResult again = pumpAt(start + 50);
    EXPECT_EQ(again.slept, 4u);
    EXPECT_FALSE(again.worked);
  }
}

TEST_F(EditorFixture, PumpIdleDispatchesOnePendingPaintAtMost) {
  request(14, &parent);
  Frame other(PlainViewsEditor::kSize, &parent, nullptr);
  headless::VirtualWindow* mine = headless::virtualWindow(editor->frame->getWindow());
  headless::VirtualWindow* theirs = headless::virtualWindow(other.getWindow());
  // Both new windows wait for their first paint.
  const auto pending = [](const headless::VirtualWindow* w) {
    return w->updateArea.right > w->updateArea.left;
  };
  ASSERT_TRUE(pending(mine));
  ASSERT_TRUE(pending(theirs));
  editor->pumpIdle();
  EXPECT_NE(pending(mine), pending(theirs));
  EXPECT_EQ(draws(), pending(mine) ? 0 : 3);
  headless::advanceClock(100);
  editor->pumpIdle();
  EXPECT_FALSE(pending(mine));
  EXPECT_FALSE(pending(theirs));
  EXPECT_EQ(draws(), 3);
  request(15);
}

TEST_F(EditorFixture, ARequestNineteenInsideTheHostsIdleAnswerDoesNothing) {
  request(14, &parent);
  headless::updateWindow(child());  // first paint
  const int drawsAfterPaint = draws();
  int idlesInside = -1;
  host.onIdle = [&] {
    // Work for idle to do, asked for from inside the host's answer.
    editor->postUpdate();
    editor->box(2)->setNeedsRedraw(true);
    const int updatesBefore = editor->updates;
    EXPECT_EQ(request(19), 0);
    idlesInside = editor->idles;
    EXPECT_EQ(editor->updates, updatesBefore);
    EXPECT_TRUE(editor->updatePending);
    EXPECT_EQ(draws(), drawsAfterPaint);
    EXPECT_TRUE(editor->inPumpIdle);
  };
  editor->pumpIdle();
  EXPECT_EQ(host.idleQueries, 1);
  EXPECT_GE(idlesInside, 2);  // pumpIdle's own idle, then the host's
  EXPECT_FALSE(editor->inPumpIdle);
  // Outside the host's answer the same request does the work.
  host.onIdle = nullptr;
  request(19);
  EXPECT_FALSE(editor->updatePending);
  EXPECT_EQ(editor->box(2)->draws, 2);
  request(15);
}

TEST_F(EditorFixture, DestroyingTheEffectWithTheEditorOpenClosesTheFrame) {
  const int32_t oleBefore = headless::oleInitializations();
  auto* spare = new TestEffect();
  auto* openEditor = new PlainViewsEditor(spare);
  EXPECT_EQ(headless::oleInitializations(), oleBefore + 1);
  spare->dispatch(14, 0, 0, &parent, 0.0f);
  EXPECT_EQ(headless::oleInitializations(), oleBefore + 2);
  CallLog log;
  openEditor->frame->addView(new ProbeView("view", Rect{0, 0, 5, 5}, &log));
  log.take();
  ASSERT_EQ(parent.children.size(), 1u);
  delete spare;  // no request 15 first
  EXPECT_EQ(log.take(), (Calls{"view.removed", "view.deleted"}));
  EXPECT_TRUE(parent.children.empty());
  EXPECT_EQ(Frame::windowClassUseCount(), 0);
  EXPECT_EQ(headless::oleInitializations(), oleBefore);
}

TEST_F(EditorFixture, OleIsInitialisedOncePerEditorAndOncePerFrame) {
  const int32_t before = headless::oleInitializations();
  request(14, &parent);
  EXPECT_EQ(headless::oleInitializations(), before + 1);
  request(15);
  request(14, &parent);
  request(15);
  EXPECT_EQ(headless::oleInitializations(), before);
  effect.reset();  // deletes the editor
  EXPECT_EQ(headless::oleInitializations(), before - 1);
}

// OLE is undone only where it took, and only on the thread that took it. A host thread
// already in multithreaded COM refuses OLE: the editor and its frame must not shut that
// thread's COM down. An editor deleted on another thread than the one it was made and
// opened on leaves that other thread's OLE alone (the first keeps its initialisations,
// which no code of ours can undo from elsewhere).
TEST(OleUse, UndoneOnlyWhereItTookAndOnTheThreadThatTookIt) {
  headless::VirtualWindow parent;
  std::thread([&] {
    headless::enterMultithreadedCom();
    {
      TestEffect effect;
      new PlainViewsEditor(&effect);
      EXPECT_EQ(effect.dispatch(14, 0, 0, &parent, 0.0f), 1);
      effect.dispatch(15, 0, 0, nullptr, 0.0f);
      EXPECT_EQ(effect.dispatch(14, 0, 0, &parent, 0.0f), 1);
    }  // deleted with the editor open
    EXPECT_TRUE(headless::inMultithreadedCom());
    EXPECT_EQ(headless::oleInitializations(), 1);  // the host's own
    headless::leaveMultithreadedCom();
  }).join();

  // The thread that made the editor is still running while another deletes it (a thread
  // that has ended may hand its identity on to the next one).
  TestEffect* effect = nullptr;
  std::promise<void> made, deleted;
  std::thread maker([&] {
    effect = new TestEffect();
    new PlainViewsEditor(effect);
    effect->dispatch(14, 0, 0, &parent, 0.0f);
    EXPECT_EQ(headless::oleInitializations(), 2);
    made.set_value();
    deleted.get_future().wait();
    EXPECT_EQ(headless::oleInitializations(), 2);
  });
  made.get_future().wait();
  std::thread([&] {
    delete effect;
    EXPECT_EQ(headless::oleInitializations(), 0);
  }).join();
  deleted.set_value();
  maker.join();
}

}  // namespace
