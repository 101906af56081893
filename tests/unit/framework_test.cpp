// The effect framework on its own: request dispatch and its defaults, argument routing to
// the virtual operations and the editor, descriptor setters, host-query wrappers and the
// value-to-text formatters.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/EditorBase.h"
#include "host/ExtendedEffect.h"
#include "host/Numeric.h"

namespace {

// One call the effect made to the host; the fields keep the callback's arguments in the order it
// receives them, so a test can check each one.
struct Query {
  PluginDescriptor* descriptor;
  int32_t code, index, value;
  void* ptr;
  float opt;
};

// A host that records every query; its answer is set per test.
std::vector<Query> gQueries;
// The value recordingHost returns for every query. SetUp puts it back to 0, so a test that changes
// it cannot affect the next test.
int32_t gAnswer = 0;

// Has the HostCallback signature and calling convention, so it can be passed to an effect's
// constructor. It appends the query to gQueries and then returns gAnswer.
int32_t BRAKKEL_CDECL recordingHost(PluginDescriptor* d, int32_t code, int32_t index,
                                    int32_t value, void* ptr, float opt) {
  gQueries.push_back({d, code, index, value, ptr, opt});
  return gAnswer;
}

// Only what every effect must provide; everything else keeps the framework default.
class PlainEffect : public ExtendedEffect {
 public:
  // By default there is no host, 5 programs and 5 parameters; tests pass nullptr on purpose to
  // exercise the paths that run without a host.
  explicit PlainEffect(HostCallback callback = nullptr, int32_t programs = 5,
                       int32_t parameters = 5)
      : ExtendedEffect(callback, programs, parameters) {}
  void processAdd(float**, float**, int32_t) override {}
};

class FrameworkTest : public ::testing::Test {
 protected:
  // Every test starts with an empty query record, so checks that gQueries is empty or holds
  // exactly one query see only what that test caused.
  void SetUp() override {
    gQueries.clear();
    gAnswer = 0;
  }
};

// ---------------------------------------------------------------------------------------
// Dispatch defaults

int32_t defaultAnswer(int32_t request) {
  // The answer a fresh PlainEffect should give to each request when all its arguments are zero.
  // Any code not listed, including -1 and codes past the known ones, is expected to answer 0.
  switch (request) {
    case 22: return 0x4E764566;  // 'NvEf'
    case 26: case 28: case 31: case 32: case 43: case 57: return 1;
    case 58: return 2200;
    case 63: return -1;
    default: return 0;
  }
}

TEST_F(FrameworkTest, EveryRequestFromMinusOneTo70AnswersTheDefault) {
  // A new effect for each request, so state changed by an earlier request (a program choice, a
  // close) cannot change a later answer.
  for (int32_t request = -1; request <= 70; ++request) {
    PlainEffect effect(recordingHost);
    char text[80];
    // The buffer is filled with 'x' and terminated, so a text default that writes nothing still
    // leaves 'x' at text[0] and fails the NUL check below.
    memset(text, 'x', sizeof text);
    text[sizeof text - 1] = '\0';
    EXPECT_EQ(effect.dispatch(request, 0, 0, text, 0.0f), defaultAnswer(request))
        << "request " << request;
    // Text defaults write at most the terminating NUL.
    if (request >= 4 && request <= 8) {
      EXPECT_EQ(text[0], '\0') << "request " << request;
    }
    // No default answer may query the host; recordingHost would have recorded any query it
    // received.
    EXPECT_TRUE(gQueries.empty()) << "request " << request << " sent a host query";
  }
}

TEST_F(FrameworkTest, TextRequestsWithoutABufferAnswerZeroAndWriteNothing) {
  PlainEffect effect;
  // Each of these requests writes through its pointer argument. With a null pointer, each must
  // answer 0 instead of writing.
  for (int32_t request : {4, 5, 6, 7, 8, 13, 29, 47, 48}) {
    EXPECT_EQ(effect.dispatch(request, 0, 0, nullptr, 0.0f), 0) << "request " << request;
  }
}

// Each row names the arguments its operation reads: filling the others with anything
// changes neither the answer nor a buffer the operation was not given.
template <class Effect>
void expectUnreadArgumentsIgnored(const RequestTable<Effect>& table) {
  for (const RequestEntry<Effect>& row : table) {
    char text[80] = {};
    char junk[80];
    memset(junk, 'j', sizeof junk);
    // Two twin effects. plain gets all-zero arguments; filled gets nonzero values in every slot
    // its row does not declare. The rows are correct only if both end in the same state.
    PlainEffect plain(recordingHost), filled(recordingHost);
    // The reference answer. A real buffer is passed only when the row writes one, so the declared
    // pointer slot gets the same value in both calls.
    const int32_t expected =
        plain.dispatch(row.code, 0, 0, row.writesBuffer ? text : nullptr, 0.0f);
    // A declared argument keeps the same zero value as the reference call. An undeclared one gets
    // 7, 3 or 1.5, so any read of it would show up as a different answer or state.
    const int32_t index = row.arguments & kArgIndex ? 0 : 7;
    const int32_t value = row.arguments & kArgValue ? 0 : 3;
    // An undeclared pointer points at the 'j' buffer, which the check below requires to be
    // unchanged. A declared one gets the same text-or-null pointer as the reference call.
    void* ptr = row.arguments & kArgPtr ? (row.writesBuffer ? text : nullptr) : junk;
    const float opt = row.arguments & kArgOpt ? 0.0f : 1.5f;
    EXPECT_EQ(filled.dispatch(row.code, index, value, ptr, opt), expected) << row.name;
    EXPECT_EQ(std::string(junk, sizeof junk), std::string(sizeof junk, 'j')) << row.name;
    // Program, sample rate and block size are the state a request could change without changing
    // its answer. Comparing them catches an undeclared argument that was quietly stored.
    EXPECT_EQ(filled.getProgram(), plain.getProgram()) << row.name;
    EXPECT_EQ(filled.getSampleRate(), plain.getSampleRate()) << row.name;
    EXPECT_EQ(filled.getBlockSize(), plain.getBlockSize()) << row.name;
    // Checks the table itself: a row that writes a buffer must also declare the pointer, or it
    // would have been handed the junk buffer.
    EXPECT_TRUE(!row.writesBuffer || (row.arguments & kArgPtr)) << row.name;
  }
}

TEST_F(FrameworkTest, RowsReadOnlyTheArgumentsTheyName) {
  // Both tables are checked by dispatching through PlainEffect, so the rows of the extended table
  // are measured against the same defaults.
  expectUnreadArgumentsIgnored(EffectBase::requestTable());
  expectUnreadArgumentsIgnored(ExtendedEffect::requestTable());
}

TEST_F(FrameworkTest, FixedAnswersIgnoreTheirArguments) {
  PlainEffect effect;
  // Nonzero arguments in every slot, with a pointer to the effect itself, must not change these
  // fixed answers.
  EXPECT_EQ(effect.dispatch(22, 7, -3, &effect, 1.5f), 0x4E764566);
  EXPECT_EQ(effect.dispatch(26, 12345, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(effect.dispatch(58, 1, 1, nullptr, 1.0f), 2200);
  EXPECT_EQ(effect.dispatch(63, 3, 0, nullptr, 0.0f), -1);
}

TEST_F(FrameworkTest, ProgramSelectionKeepsToTheProgramRange) {
  PlainEffect effect(nullptr, 5, 5);
  // The cases run on one effect, in order. After 4, the out-of-range values 5, INT32_MAX, -1 and
  // INT32_MIN each leave the program at 4. The last case shows that 0, the lower bound, is
  // accepted.
  struct Case { int32_t program; int32_t expected; } cases[] = {
      {3, 3}, {4, 4}, {5, 4}, {INT32_MAX, 4}, {-1, 4}, {INT32_MIN, 4}, {0, 0}};
  for (const Case& c : cases) {
    // Request 2 answers 0 whether the value was accepted or not; only request 3 shows the effect.
    EXPECT_EQ(effect.dispatch(2, 0, c.program, nullptr, 0.0f), 0);
    EXPECT_EQ(effect.dispatch(3, 0, 0, nullptr, 0.0f), c.expected) << "after " << c.program;
  }
}

TEST_F(FrameworkTest, SampleRateAndBlockSizeRequests) {
  PlainEffect effect;
  // The values the effect holds before any host request.
  EXPECT_EQ(effect.sampleRate, 44100.0f);
  EXPECT_EQ(effect.blockSize, 1024);
  // Request 10 takes the sample rate from opt, and request 11 takes the block size from value.
  effect.dispatch(10, 0, 0, nullptr, 96000.0f);
  effect.dispatch(11, 0, 64, nullptr, 0.0f);
  EXPECT_EQ(effect.getSampleRate(), 96000.0f);
  EXPECT_EQ(effect.getBlockSize(), 64);
  // Request 43 sets both at once, block size from value and sample rate from opt, and answers 1.
  EXPECT_EQ(effect.dispatch(43, 0, 512, nullptr, 48000.0f), 1);
  EXPECT_EQ(effect.blockSize, 512);
  EXPECT_EQ(effect.sampleRate, 48000.0f);
}

// Request 35 answers 2 while flag bit 8 (value 256) is set and 0 once it is cleared again.
TEST_F(FrameworkTest, CategoryFollowsFlagBit8) {
  PlainEffect effect;
  EXPECT_EQ(effect.dispatch(35, 0, 0, nullptr, 0.0f), 0);
  effect.setFlagBit8(true);
  EXPECT_EQ(effect.dispatch(35, 0, 0, nullptr, 0.0f), 2);
  effect.setFlagBit8(false);
  EXPECT_EQ(effect.dispatch(35, 0, 0, nullptr, 0.0f), 0);
}

// ---------------------------------------------------------------------------------------
// Routing: which operation a request reaches, with which arguments, and how its answer
// is converted.

class SpyEffect : public PlainEffect {
 public:
  // Each overridden operation appends "name arguments;" here, so one string shows both which
  // operations ran and in what order.
  std::string calls;
  bool answerTrue = false;
  int32_t answerInt = 0;
  float meter = 0.0f;

  void note(const std::string& s) { calls += s + ";"; }
  // p and b shorten a pointer to P or 0 and a bool to T or F, which keeps the expected strings
  // short.
  static std::string p(void* ptr) { return ptr ? "P" : "0"; }
  static std::string b(bool v) { return v ? "T" : "F"; }

  void open() override { note("open"); }
  void close() override { note("close"); }
  void setProgram(int32_t v) override { note("setProgram " + std::to_string(v)); }
  float getMeterLevel() override { return meter; }
  void deactivate() override { note("deactivate"); }
  void activate() override { note("activate"); }
  int32_t onRequest23(void* ptr, bool f) override {
    note("23 " + p(ptr) + b(f));
    return answerInt;
  }
  int32_t onRequest24(void* ptr, int32_t v, bool f) override {
    note("24 " + p(ptr) + std::to_string(v) + b(f));
    return answerInt;
  }
  bool onRequest27(int32_t i, void* ptr) override {
    note("27 " + std::to_string(i) + p(ptr));
    return answerTrue;
  }
  bool getProgramNameAt(int32_t v, int32_t i, char*) override {
    note("29 " + std::to_string(v) + "," + std::to_string(i));
    return answerTrue;
  }
  void onRequest31(int32_t i, bool f) override { note("31 " + std::to_string(i) + b(f)); }
  bool onRequest38(void* ptr, int32_t v, bool f) override {
    note("38 " + p(ptr) + std::to_string(v) + b(f));
    return answerTrue;
  }
  bool onRequest42(int32_t v, void* ptr) override {
    note("42 " + std::to_string(v) + p(ptr));
    return answerTrue;
  }
  bool onRequest44(bool f) override {
    note("44 " + b(f));
    return answerTrue;
  }
  int32_t onCustomRequest(int32_t i, int32_t v, void* ptr, float opt) override {
    note("50 " + std::to_string(i) + "," + std::to_string(v) + p(ptr) + std::to_string(opt));
    return answerInt;
  }
  bool onRequest55(int32_t i, int32_t v) override {
    note("55 " + std::to_string(i) + "," + std::to_string(v));
    return answerTrue;
  }
  // Logs nothing, so only the dispatch answer shows that request 57 reached it.
  bool onRequest57() override { return answerTrue; }
};

TEST_F(FrameworkTest, RequestsReachTheirOperationsWithTheirArguments) {
  // Only the address of dummy matters; the spy records whether a pointer was passed, never what it
  // points to.
  int dummy = 0;
  struct Case {
    int32_t request, index, value;
    void* ptr;
    float opt;
    bool answerTrue;
    int32_t answerInt;
    const char* calls;
    int32_t answer;
  } cases[] = {
      {0, 0, 0, nullptr, 0, false, 0, "open;", 0},
      {1, 0, 0, nullptr, 0, false, 0, "close;", 0},
      {2, 0, 4, nullptr, 0, false, 0, "setProgram 4;", 0},
      {2, 0, 5, nullptr, 0, false, 0, "", 0},
      {12, 0, 7, nullptr, 0, false, 0, "activate;", 0},
      {12, 0, 0, nullptr, 0, false, 0, "deactivate;", 0},
      {23, 5, 0, &dummy, 0, false, 9, "23 PT;", 9},
      {23, 0, 0, nullptr, 0, false, 0, "23 0F;", 0},
      {24, 0, 11, &dummy, 0, false, -4, "24 P11F;", -4},
      {27, 3, 0, &dummy, 0, true, 0, "27 3P;", 1},
      {29, 2, 6, &dummy, 0, true, 0, "29 6,2;", 1},
      {29, 2, 6, &dummy, 0, false, 0, "29 6,2;", 0},
      {31, 8, 2, nullptr, 0, false, 0, "31 8T;", 1},
      {38, 1, 77, &dummy, 0, true, 0, "38 P77T;", 1},
      {42, 0, 13, &dummy, 0, true, 0, "42 13P;", 1},
      {44, 0, 0, nullptr, 0, true, 0, "44 F;", 1},
      {50, 9, 10, &dummy, 2.5f, false, 123, "50 9,10P2.500000;", 123},
      {55, 4, -2, nullptr, 0, true, 0, "55 4,-2;", 1},
      {57, 0, 0, nullptr, 0, true, 0, "", 0},
      {57, 0, 0, nullptr, 0, false, 0, "", 1},
  };
  for (const Case& c : cases) {
    // A new spy for each case, so its calls string starts empty and the answers set below apply to
    // that case only.
    SpyEffect effect;
    effect.answerTrue = c.answerTrue;
    effect.answerInt = c.answerInt;
    EXPECT_EQ(effect.dispatch(c.request, c.index, c.value, c.ptr, c.opt), c.answer)
        << "request " << c.request;
    EXPECT_EQ(effect.calls, c.calls) << "request " << c.request;
  }
}

TEST_F(FrameworkTest, MeterLevelIsScaledAndTruncated) {
  const struct {
    float level;
    int32_t answer;
  } cases[] = {{0.5f, 16383}, {1.0f, 32767}, {-0.5f, -16383}, {0.0f, 0},
               {1e30f, INT32_MAX}, {-1e30f, INT32_MIN},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    SpyEffect effect;
    effect.meter = c.level;
    EXPECT_EQ(effect.dispatch(9, 0, 0, nullptr, 0.0f), c.answer) << c.level;
  }
}

// ---------------------------------------------------------------------------------------
// Editor requests

class SpyEditor : public EditorBase {
 public:
  // Writes to a log string the test owns. The destructor also logs, so a deletion done by the
  // effect shows up in the log.
  explicit SpyEditor(EffectBase* owner, std::string* log) : EditorBase(owner), log_(log) {}
  ~SpyEditor() override { *log_ += "destroyed;"; }
  // Stores the address of its own rect member, which lets the test compare that exact address.
  int32_t getRect(EditorRect** out) override {
    *out = &rect;
    *log_ += "getRect;";
    return 1;
  }
  int32_t open(void* parent) override {
    *log_ += std::string("open ") + (parent ? "P" : "0") + ";";
    return 7;
  }
  void close() override { *log_ += "close;"; }
  void idle() override { *log_ += "idle;"; }
  int32_t onKeyDown(KeyRecord* key) override {
    *log_ += "down " + std::to_string(key->code) + "," + std::to_string(key->key) + "," +
             std::to_string(key->modifiers) + ";";
    return 5;
  }
  int32_t onKeyUp(KeyRecord* key) override {
    *log_ += "up " + std::to_string(key->code) + "," + std::to_string(key->key) + "," +
             std::to_string(key->modifiers) + ";";
    return -1;
  }
  int32_t setKnobMode(int32_t mode) override {
    *log_ += "knob " + std::to_string(mode) + ";";
    return 1;
  }
  EditorRect rect{0, 0, 214, 198};

 private:
  std::string* log_;
};

TEST_F(FrameworkTest, EditorRequestsReachTheAttachedEditor) {
  std::string log;
  PlainEffect effect;
  // The effect takes the editor over and its base destructor deletes it. "destroyed;" is missing
  // from the expected log only because the log is checked before the effect goes out of scope.
  auto* editor = new SpyEditor(&effect, &log);
  effect.editor = editor;
  int parent = 0;
  // Without a place to store the pointer, the editor is not asked.
  EXPECT_EQ(effect.dispatch(13, 0, 0, nullptr, 0.0f), 0);
  EditorRect* rect = nullptr;
  // Given somewhere to store it, request 13 receives the editor's rect pointer, and the editor's
  // answer of 1 is passed on.
  EXPECT_EQ(effect.dispatch(13, 0, 0, &rect, 0.0f), 1);
  EXPECT_EQ(rect, &editor->rect);
  // Request 14 opens the editor with the pointer as parent and passes on the editor's answer, 7.
  // Requests 19 (idle) and 15 (close) answer 0.
  EXPECT_EQ(effect.dispatch(14, 0, 0, &parent, 0.0f), 7);
  EXPECT_EQ(effect.dispatch(19, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatch(15, 0, 0, nullptr, 0.0f), 0);
  // For key requests, index becomes the code. The value keeps only its low 8 bits: 0x1234 gives
  // 52, 0x1FF gives 255. Opt is truncated and also keeps its low 8 bits: 3.9 gives 3, 258.0 gives
  // 2. The editor's own answers, 5 and -1, are returned unchanged.
  EXPECT_EQ(effect.dispatch(59, 65, 0x1234, nullptr, 3.9f), 5);
  EXPECT_EQ(effect.dispatch(60, -2, 0x1FF, nullptr, 258.0f), -1);
  // Request 61 passes value to setKnobMode and returns the editor's answer.
  EXPECT_EQ(effect.dispatch(61, 0, 2, nullptr, 0.0f), 1);
  EXPECT_EQ(effect.getEditor(), editor);
  EXPECT_EQ(log,
            "getRect;open P;idle;close;down 65,52,3;up -2,255,2;knob 2;");
}

// Request 1 through the entry, as a host sends it: the effect closes, then its destructors
// run (the derived one first, then the base one that deletes the editor), and the entry
// answers 1.
TEST_F(FrameworkTest, RequestOneClosesAndThenDestroys) {
  class ClosingEffect : public PlainEffect {
   public:
    explicit ClosingEffect(std::string* log) : log_(log) {}
    ~ClosingEffect() override { *log_ += "effect destroyed;"; }
    void close() override { *log_ += "effect close;"; }

   private:
    std::string* log_;
  };
  std::string log;
  // Created with new because the close request deletes the effect; the test must not touch effect
  // after the dispatch below.
  auto* effect = new ClosingEffect(&log);
  effect->editor = new SpyEditor(effect, &log);
  // The descriptor a host holds. Calling its dispatch entry goes through the same C entry point a
  // host uses, not through the member function.
  PluginDescriptor* d = effect->descriptorAddress();
  EXPECT_EQ(d->dispatchEntry(d, HostRequest::close, 0, 0, nullptr, 0.0f), 1);
  // Close runs first, then the derived destructor, then the editor's destructor from the base
  // class.
  EXPECT_EQ(log, "effect close;effect destroyed;destroyed;");
}

TEST_F(FrameworkTest, EditorRequestsWithoutAnEditorAnswerZero) {
  PlainEffect effect;
  // A recognisable non-null value. Every editor request made without an editor must answer 0 and
  // leave it unchanged.
  EditorRect* rect = reinterpret_cast<EditorRect*>(&effect);
  for (int32_t request : {13, 14, 15, 19, 59, 60, 61}) {
    EXPECT_EQ(effect.dispatch(request, 1, 1, &rect, 1.0f), 0) << "request " << request;
  }
  EXPECT_EQ(rect, reinterpret_cast<EditorRect*>(&effect)) << "rect pointer was touched";
}

TEST_F(FrameworkTest, EditorBaseDefaults) {
  PlainEffect effect;
  EditorBase editor(&effect);
  EditorRect* rect = reinterpret_cast<EditorRect*>(&effect);
  // The base getRect reports no rect: it writes null and answers 0.
  EXPECT_EQ(editor.getRect(&rect), 0);
  EXPECT_EQ(rect, nullptr);
  int parent = 0;
  // The base open only stores the parent pointer and answers 0. Both key handlers answer -1, the
  // knob answer is 0 and the wheel is not handled.
  EXPECT_EQ(editor.open(&parent), 0);
  EXPECT_EQ(editor.parentWindow, &parent);
  KeyRecord key{};
  EXPECT_EQ(editor.onKeyDown(&key), -1);
  EXPECT_EQ(editor.onKeyUp(&key), -1);
  EXPECT_EQ(editor.setKnobMode(2), 0);
  EXPECT_FALSE(editor.onWheel(1.0f));
  // postUpdate only marks an update as pending; the next idle clears the mark.
  editor.postUpdate();
  EXPECT_TRUE(editor.updatePending);
  editor.idle();
  EXPECT_FALSE(editor.updatePending);
}

// ---------------------------------------------------------------------------------------
// Descriptor and flags

TEST_F(FrameworkTest, ConstructionFillsTheDescriptor) {
  // Besides the counts given here, construction writes fixed defaults: 1 input, 2 outputs, no
  // flags, a scale factor of 1, version 1, and a back pointer to the effect.
  PlainEffect effect(recordingHost, 3, 4);
  const PluginDescriptor& d = effect.descriptor;
  EXPECT_EQ(d.magic, 0x516F7250);
  EXPECT_EQ(d.programCount, 3);
  EXPECT_EQ(d.parameterCount, 4);
  EXPECT_EQ(d.inputCount, 1);
  EXPECT_EQ(d.outputCount, 2);
  EXPECT_EQ(d.flags, 0);
  EXPECT_EQ(d.scaleFactor, 1.0f);
  EXPECT_EQ(d.effect, &effect);
  EXPECT_EQ(d.uniqueId, 0x4E6F4566);
  EXPECT_EQ(d.effectVersion, 1);
  // Every entry a host calls must be filled before the host sees the descriptor.
  EXPECT_TRUE(d.dispatchEntry && d.processAddEntry && d.processReplaceEntry &&
              d.setParameterEntry && d.getParameterEntry);
  // recordingHost would have recorded any query made from the constructor.
  EXPECT_TRUE(gQueries.empty()) << "construction must not talk to the host";
}

TEST_F(FrameworkTest, FlagSettersChangeOnlyTheirBit) {
  PlainEffect effect;
  const struct {
    std::function<void(PlainEffect&, bool)> set;
    int32_t bit;
  } setters[] = {
      {[](PlainEffect& e, bool on) { e.setFlagBit1(on); }, 2},
      {[](PlainEffect& e, bool on) { e.setFlagBit2(on); }, 4},
      {[](PlainEffect& e, bool on) { e.setFlagBit3(on); }, 8},
      {[](PlainEffect& e, bool on) { e.setReplaceSupported(on); }, 16},
      {[](PlainEffect& e, bool on) { e.setFlagBit5(on); }, 32},
      {[](PlainEffect& e, bool on) { e.setFlagBit8(on); }, 256},
      {[](PlainEffect& e, bool on) { e.setFlagBit9(on); }, 512},
      {[](PlainEffect& e, bool on) { e.setFlagBit10(on); }, 1024},
      {[](PlainEffect& e, bool on) { e.setFlagBit11(on); }, 2048},
  };
  // Starting flags of none set, only bit 0 set and bits 0 through 11 set show that clearing or
  // setting one bit leaves every other bit as it was.
  for (int32_t background : {0, 1, 0x0FFF}) {
    for (const auto& s : setters) {
      effect.descriptor.flags = background;
      s.set(effect, false);
      EXPECT_EQ(effect.descriptor.flags, background & ~s.bit);
      s.set(effect, true);
      EXPECT_EQ(effect.descriptor.flags, background | s.bit);
      // Setting twice in a row checks that the setters are idempotent rather than toggles.
      s.set(effect, true);
      EXPECT_EQ(effect.descriptor.flags, background | s.bit);
      s.set(effect, false);
      EXPECT_EQ(effect.descriptor.flags, background & ~s.bit);
    }
  }
}

TEST_F(FrameworkTest, DescriptorSetters) {
  PlainEffect effect;
  // These setters write straight into the descriptor fields checked below.
  effect.setUniqueId(0x51583432);
  effect.setInputCount(2);
  effect.setOutputCount(6);
  effect.setAuxValue1(11);
  effect.setAuxValue2(22);
  effect.setAuxValue3(33);
  const PluginDescriptor& d = effect.descriptor;
  EXPECT_EQ(d.uniqueId, 0x51583432);
  EXPECT_EQ(d.inputCount, 2);
  EXPECT_EQ(d.outputCount, 6);
  EXPECT_EQ(d.auxValue1, 11);
  EXPECT_EQ(d.auxValue2, 22);
  EXPECT_EQ(d.auxValue3, 33);
}

// ---------------------------------------------------------------------------------------
// Host queries

struct WrapperCase {
  // One wrapper call. Its code, index, value, ptr and opt are the query it must send, and
  // hostAnswer is what recordingHost returns. expected is the wrapper's result with that answer,
  // and withoutHost is its result when the effect has no callback.
  const char* name;
  // Results are widened to int64_t so one type can hold the bool and int results of every wrapper.
  std::function<int64_t(PlainEffect&, void*)> call;
  int32_t code, index, value;
  bool sendsPtr;
  float opt;
  int32_t hostAnswer;
  int64_t expected;
  int64_t withoutHost;
};

std::vector<WrapperCase> wrapperCases() {
  using E = PlainEffect;
  // Some conversions worth noticing: getHostVersion passes 2400 through but turns a host answer of
  // 0, or no host at all, into 1. queryHost13, 28 and 29 turn any nonzero answer, even -3, into 1.
  // queryHost25 sends its second argument as value and its third as index. queryHost26 sends its
  // bool as index 1 or 0.
  return {
      {"setParameterAndNotify", [](E& e, void*) { e.setParameterAndNotify(3, 0.25f); return 0; },
       0, 3, 0, false, 0.25f, 9, 0, 0},
      {"getHostVersion", [](E& e, void*) { return e.getHostVersion(); }, 1, 0, 0, false, 0, 2400, 2400, 1},
      {"getHostVersion 0", [](E& e, void*) { return e.getHostVersion(); }, 1, 0, 0, false, 0, 0, 1, 1},
      {"queryHost2", [](E& e, void*) { return e.queryHost2(); }, 2, 0, 0, false, 0, -7, -7, 0},
      {"hostIdle", [](E& e, void*) { return e.hostIdle(); }, 3, 0, 0, false, 0, 5, 5, 0},
      {"queryHost4Value0", [](E& e, void*) { return e.queryHost4Value0(6); }, 4, 6, 0, false, 0, 0, 1, 1},
      {"queryHost4Value1", [](E& e, void*) { return e.queryHost4Value1(6); }, 4, 6, 1, false, 0, 3, 0, 1},
      {"queryHost6", [](E& e, void*) { return e.queryHost6(42); }, 6, 0, 42, false, 0, 17, 17, 0},
      {"queryHost7", [](E& e, void*) { return e.queryHost7(43); }, 7, 0, 43, false, 0, 17, 17, 0},
      {"queryHost10", [](E& e, void*) { return e.queryHost10(44); }, 10, 0, 44, false, 0, 17, 17, 0},
      {"queryHost11", [](E& e, void*) { return e.queryHost11(); }, 11, 0, 0, false, 0, 17, 17, 0},
      {"queryHost12", [](E& e, void*) { return e.queryHost12(); }, 12, 0, 0, false, 0, 17, 17, 0},
      {"queryHost13", [](E& e, void*) { return e.queryHost13(); }, 13, 0, 0, false, 0, 17, 1, 0},
      {"queryHost14", [](E& e, void*) { return e.queryHost14(); }, 14, 0, 0, false, 0, 0, 0, 0},
      {"queryHost15", [](E& e, void*) { return e.queryHost15(640, 480); }, 15, 640, 480, false, 0, 2, 1, 0},
      {"queryHost18", [](E& e, void*) { return e.queryHost18(); }, 18, 0, 0, false, 0, 17, 17, 0},
      {"queryHost19", [](E& e, void*) { return e.queryHost19(); }, 19, 0, 0, false, 0, 17, 17, 0},
      {"queryHost20", [](E& e, void*) { return e.queryHost20(99); }, 20, 0, 0, false, 0, 17, 17, 0},
      {"queryHost21", [](E& e, void*) { return e.queryHost21(99); }, 21, 0, 0, false, 0, 17, 17, 0},
      {"queryHost22", [](E& e, void*) { return e.queryHost22(); }, 22, 0, 0, false, 0, 17, 17, 0},
      {"queryHost23", [](E& e, void*) { return e.queryHost23(); }, 23, 0, 0, false, 0, 17, 17, 0},
      {"queryHost24", [](E& e, void*) { return e.queryHost24(); }, 24, 0, 0, false, 0, 17, 17, 0},
      {"queryHost25", [](E& e, void* p) { return e.queryHost25(p, 7, 8); }, 25, 8, 7, true, 0, 1, 1, 0},
      {"queryHost26", [](E& e, void* p) { return e.queryHost26(p, 7, true); }, 26, 1, 7, true, 0, 3, 1, 0},
      {"queryHost26 false", [](E& e, void* p) { return e.queryHost26(p, 7, false); }, 26, 0, 7, true, 0, 0, 0, 0},
      {"queryHost27", [](E& e, void* p) { return e.queryHost27(p, 9); }, 27, 0, 9, true, 0, 1, 1, 0},
      {"queryHost28", [](E& e, void*) { return e.queryHost28(); }, 28, 0, 0, false, 0, 17, 1, 0},
      {"queryHost29", [](E& e, void*) { return e.queryHost29(); }, 29, 0, 0, false, 0, -3, 1, 0},
      {"queryHost30", [](E& e, void*) { return e.queryHost30(1.75f); }, 30, 0, 0, false, 1.75f, 17, 17, 0},
      {"queryHost31", [](E& e, void* p) { return e.queryHost31(12, p); }, 31, 0, 12, true, 0, 1, 1, 0},
      {"queryHost32", [](E& e, void* p) { return e.queryHost32(p); }, 32, 0, 0, true, 0, 1, 1, 0},
      {"queryHost33", [](E& e, void* p) { return e.queryHost33(p); }, 33, 0, 0, true, 0, 1, 1, 0},
      {"queryHost34", [](E& e, void*) { return e.queryHost34(); }, 34, 0, 0, false, 0, 17, 17, 0},
      {"queryHost35", [](E& e, void* p) { return e.queryHost35(4, 5, p, 6.5f); }, 35, 4, 5, true, 6.5f, 17, 17, 0},
      {"queryHost37", [](E& e, void* p) { return e.queryHost37(p); }, 37, 0, 0, true, 0, 17, 1, 0},
      {"queryHost38", [](E& e, void*) { return e.queryHost38(); }, 38, 0, 0, false, 0, 17, 17, 0},
      {"queryHost39", [](E& e, void* p) { return e.queryHost39(p); }, 39, 0, 0, true, 0, 17, 17, 0},
      {"queryHost40", [](E& e, void* p) { return e.queryHost40(p); }, 40, 0, 0, true, 0, 17, 1, 0},
      {"queryHost41", [](E& e, void*) { return e.queryHost41(); }, 41, 0, 0, false, 0, 17, 17, 0},
      {"queryHost42", [](E& e, void*) { return e.queryHost42(); }, 42, 0, 0, false, 0, 17, 1, 0},
      {"reportGestureBegin", [](E& e, void*) { return e.reportGestureBegin(2); }, 43, 2, 0, false, 0, 1, 1, 0},
      {"reportGestureEnd", [](E& e, void*) { return e.reportGestureEnd(3); }, 44, 3, 0, false, 0, 0, 0, 0},
      {"queryHost45", [](E& e, void* p) { return e.queryHost45(p); }, 45, 0, 0, true, 0, 17, 1, 0},
  };
}

TEST_F(FrameworkTest, HostQueryWrappersSendTheirCodeAndConvertTheAnswer) {
  int target = 0;
  for (const WrapperCase& c : wrapperCases()) {
    gQueries.clear();
    gAnswer = c.hostAnswer;
    // A new effect for each case, so the recorded descriptor address must be this effect's own
    // descriptor.
    PlainEffect effect(recordingHost);
    EXPECT_EQ(c.call(effect, &target), c.expected) << c.name;
    // An ASSERT rather than an EXPECT, because the checks below read gQueries[0].
    ASSERT_EQ(gQueries.size(), 1u) << c.name;
    const Query& q = gQueries[0];
    EXPECT_EQ(q.descriptor, &effect.descriptor) << c.name;
    EXPECT_EQ(q.code, c.code) << c.name;
    EXPECT_EQ(q.index, c.index) << c.name;
    EXPECT_EQ(q.value, c.value) << c.name;
    // Only wrappers that take a pointer may forward one; every other wrapper must send null.
    EXPECT_EQ(q.ptr, c.sendsPtr ? &target : nullptr) << c.name;
    EXPECT_EQ(q.opt, c.opt) << c.name;
  }
}

TEST_F(FrameworkTest, HostQueryWrappersWithoutAHostSendNothing) {
  int target = 0;
  for (const WrapperCase& c : wrapperCases()) {
    // With a null callback, every wrapper returns its fixed withoutHost result. The check after
    // the loop shows that none of them tried to query anything.
    PlainEffect effect(nullptr);
    EXPECT_EQ(c.call(effect, &target), c.withoutHost) << c.name;
  }
  EXPECT_TRUE(gQueries.empty());
}

TEST_F(FrameworkTest, QueryHost45WithNullSendsNothing) {
  gAnswer = 1;
  PlainEffect effect(recordingHost);
  // A null pointer stops the query before it is sent, even though this host would answer 1.
  EXPECT_FALSE(effect.queryHost45(nullptr));
  EXPECT_TRUE(gQueries.empty());
}

// The host may push new values through requests while it answers queries 16 and 17.
TEST_F(FrameworkTest, RefreshReadsWhatTheHostStoredDuringTheQuery) {
  // A lambda without captures converts to the plain function pointer HostCallback needs. While
  // answering 16 and 17, it dispatches requests 10 and 43 back into the effect.
  auto pushingHost = [](PluginDescriptor* d, int32_t code, int32_t, int32_t, void*,
                        float) -> int32_t {
    if (code == 16) d->dispatchEntry(d, 10, 0, 0, nullptr, 22050.0f);
    if (code == 17) d->dispatchEntry(d, 43, 0, 256, nullptr, 8000.0f);
    // The refresh calls ignore this answer. The values they return are the ones the host pushed
    // through the requests during the query.
    return 12345;
  };
  PlainEffect effect(pushingHost);
  EXPECT_EQ(effect.refreshSampleRate(), 22050.0f);
  EXPECT_EQ(effect.refreshBlockSize(), 256);
  PlainEffect alone(nullptr);
  // Without a host, refreshing returns the stored defaults unchanged.
  EXPECT_EQ(alone.refreshSampleRate(), 44100.0f);
  EXPECT_EQ(alone.refreshBlockSize(), 1024);
}

// ---------------------------------------------------------------------------------------
// Formatters

std::string floatText(float v) {
  PlainEffect effect;
  char text[32];
  // Filling with '#' and checking text[9] limits the formatter to 8 characters plus the NUL. The
  // returned string stops at the first NUL.
  memset(text, '#', sizeof text);
  effect.floatToText(v, text);
  EXPECT_EQ(text[9], '#') << "wrote past 9 bytes for " << v;
  return text;
}

TEST_F(FrameworkTest, FloatToText) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.5f, "1.500000"},      {-2.25f, "-2.25000"},    {0.0f, "0.000000"},
      {1234567.0f, "1234567."}, {9999999.0f, "9999999."}, {-1.5f, "-1.50000"},
      {100000000.0f, " Huge!  "}, {-10000000.0f, " Huge!  "}, {0.125f, "0.125000"},
      {-123456.0f, "-123456."}, {42.0f, "42.00000"},    {10.0f, "10.00000"},
      // Values whose integer digits fill all eight characters keep every digit.
      {12345678.0f, "12345678"}, {99999992.0f, "99999992"}, {-1234567.0f, "-1234567"},
      {inf, " Huge!  "}, {-inf, " Huge!  "},
      {std::numeric_limits<float>::quiet_NaN(), " Huge!  "},
  };
  for (const auto& c : cases) EXPECT_EQ(floatText(c.value), c.text) << c.value;
}

TEST_F(FrameworkTest, FloatToTextAlwaysFitsEightCharacters) {
  // Every power of ten and its neighbours, both signs.
  for (int e = -8; e <= 9; ++e) {
    for (double f : {0.999, 1.0, 1.001}) {
      for (int sign : {1, -1}) {
        std::string t = floatText(static_cast<float>(sign * f * pow(10.0, e)));
        EXPECT_EQ(t.size(), 8u) << t;
      }
    }
  }
}

TEST_F(FrameworkTest, IntToText) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {12, "     12"},       {99999999, "99999999"}, {100000000, " Huge!  "},
      {-5, "     -5"},       {0, "      0"},         {1234567, "1234567"},
      {-9999999, "-9999999"}, {-10000000, " Huge!  "}, {INT32_MIN, " Huge!  "},
      {INT32_MAX, " Huge!  "},
  };
  PlainEffect effect;
  for (const auto& c : cases) {
    char text[32];
    memset(text, '#', sizeof text);
    effect.intToText(c.value, text);
    // The byte after the eighth character plus NUL must still hold '#'.
    EXPECT_EQ(text[9], '#');
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST_F(FrameworkTest, DecibelFrequencyAndMillisecondTexts) {
  PlainEffect effect;
  char text[32];
  const struct {
    float value;
    const char* text;
  } decibels[] = {{0.0f, "  -oo   "}, {-1.0f, "  -oo   "}, {1.0f, "0.000000"},
                  {10.0f, "20.00000"}, {0.1f, "-20.0000"}};
  for (const auto& c : decibels) {
    effect.decibelToText(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Zero gives 0 here rather than a division result. At 44100 Hz, 100 gives 441, which is 44100 /
  // 100.
  effect.frequencyToText(0.0f, text);
  EXPECT_STREQ(text, "0.000000");
  effect.frequencyToText(100.0f, text);
  EXPECT_STREQ(text, "441.0000");
  // 441 samples at 44100 Hz is 10 ms.
  effect.millisecondsToText(441.0f, text);
  EXPECT_STREQ(text, "10.00000");
  // The formatters use the current sample rate: at 48000 Hz, 480 gives 48000 / 480 = 100.
  effect.setSampleRate(48000.0f);
  effect.frequencyToText(480.0f, text);
  EXPECT_STREQ(text, "100.0000");
}

TEST_F(FrameworkTest, TruncateToInt32IsDefinedEverywhere) {
  const struct {
    double v;
    int32_t expected;
  } cases[] = {{1.9, 1},          {-1.9, -1},          {2147483646.5, 2147483646},
               {2147483647.0, INT32_MAX}, {1e300, INT32_MAX}, {-2147483648.0, INT32_MIN},
               {-1e300, INT32_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(truncateToInt32(c.v), c.expected) << c.v;
}

TEST(CapabilityNames, ListsHoldTheirVocabularyInOrder) {
  // The tables are read by index, so these fixed positions would fail if an entry were inserted,
  // removed or reordered.
  EXPECT_STREQ(hostCapabilityNames[0], "sendQorEvents");
  EXPECT_STREQ(hostCapabilityNames[11], "supplyIdle");
  EXPECT_STREQ(hostCapabilityNames[15], "closeFileSelector");
  EXPECT_STREQ(effectCapabilityNames[7], "plugAsChannelInsert");
  EXPECT_STREQ(effectCapabilityNames[16], "2in2out");
  EXPECT_STREQ(effectCapabilityNames[24], "conformsToWindowRules");
}

}  // namespace
