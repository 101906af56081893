// brakkel-host editor run as a program: the snapshot of the frame test plug-in's editor (the
// headless window natively, the real window read back under Wine), the requests the
// plug-in receives in order, the settings line reading back to the same values, and the
// errors. The window driven by real input is tests/e2e/editor_window_test.py.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gui/PngFile.h"
#include "tests/e2e/AppTestSupport.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

using apptest::runHost;
using apptest::Scratch;

#if defined(_WIN32)
constexpr const char* kEditorPlugin = "frame-test-plugin.dll";
#else
constexpr const char* kEditorPlugin = "frame-test-plugin.so";
#endif
// The frame test plug-in's background picture, copied into the build tree.
constexpr const char* kBackground = "test-data/editor-background.bmp";

// PlainViewsEditor's boxes (tests/plugin/PlainViewsEditor.h) and the test plug-in's gesture
// box (tests/plugin/FrameTestEffect.cpp): their outer corners, colours.
struct Box {
  int left, top, right, bottom;
  uint32_t colour;
};
constexpr Box kBoxes[4] = {{20, 30, 60, 70, 0x1e1ec8},
                           {50, 60, 120, 100, 0x1ec81e},
                           {140, 150, 190, 200, 0xc81e1e},
                           {150, 20, 190, 60, 0x1ec8c8}};

// The plug-in writes each editor request it gets to the file this names.
class RequestLog {
 public:
  explicit RequestLog(const std::string& path) : path_(path) {
    remove(path.c_str());
    set(path);
  }
  ~RequestLog() { set(""); }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::string text = apptest::readFile(path_), line;
    for (char c : text) {
      if (c == '\n') {
        result.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
    return result;
  }

 private:
  static void set(const std::string& value) {
#if defined(_WIN32)
    _putenv(("BRAKKEL_TEST_REQUEST_LOG=" + value).c_str());
#else
    if (value.empty()) {
      unsetenv("BRAKKEL_TEST_REQUEST_LOG");
    } else {
      setenv("BRAKKEL_TEST_REQUEST_LOG", value.c_str(), 1);
    }
#endif
  }
  std::string path_;
};

// Splits a settings line as a shell does, double quotes grouping.
std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\n') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

TEST(EditorCommandTest, SnapshotIsTheEditorAfterOnePaintAndOneIdleBetweenOpenAndClose) {
  Scratch scratch;
  RequestLog log(scratch.path("requests.txt"));
  const std::string png = scratch.path("editor.png");
  const apptest::RunResult run = runHost(
      {"editor", kEditorPlugin, "--knob-mode", "2", "--param", "Level=0.25", "--snapshot", png});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "--param Level=0.25\n");
  const std::vector<std::string> expected = {"13", "61 2", "14 198x214 \"Frame Test\"",
                                             "19", "15",   "1"};
  EXPECT_EQ(log.lines(), expected);

  int32_t width = 0, height = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(readImageFile(png.c_str(), &width, &height, &shown));
  ASSERT_EQ(width, 198);
  ASSERT_EQ(height, 214);
  int32_t backgroundWidth = 0, backgroundHeight = 0;
  std::vector<uint32_t> background;
  ASSERT_TRUE(readImageFile(kBackground, &backgroundWidth, &backgroundHeight, &background));
  ASSERT_EQ(backgroundWidth, 198);
  // Every pixel is its box's colour or the background picture's, the boxes drawn last.
  int32_t wrong = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t want = background[size_t(y) * 198 + size_t(x)];
      for (const Box& b : kBoxes) {
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) want = b.colour;
      }
      const uint32_t got = shown[size_t(y) * 198 + size_t(x)] & 0xffffff;
      if (got != want && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(EditorCommandTest, SettingsLineGivenBackReadsBackToItself) {
  // Values a wheel or a drag leaves behind, which no short decimal names exactly.
  for (const char* value : {"0.1", "0.449999988"}) {
    SCOPED_TRACE(value);
    Scratch scratch;
    const std::string png = scratch.path("editor.png");
    const apptest::RunResult first =
        runHost({"editor", kEditorPlugin, "--param", std::string("0=") + value, "--snapshot", png});
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::string> again = {"editor", kEditorPlugin, "--snapshot", png};
    for (const std::string& word : splitLine(first.out)) again.push_back(word);
    const apptest::RunResult second = runHost(again);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
  }
}

TEST(EditorCommandTest, ProductSettingsLineUsesTheFriendlySettersAndReadsBackExactly) {
  Scratch scratch;
  const std::string png = scratch.path("editor.png");
  const apptest::RunResult info = runHost({"info", apptest::kProductPlugin});
  ASSERT_EQ(info.status, 0) << info.err;
  if (info.out.find("(editor") == std::string::npos) {
    GTEST_SKIP() << "the product plug-in has no editor yet";
  }
  struct Case {
    std::vector<std::string> settings;
    std::string line;  // empty: only that it reads back to the same values
  };
  const Case cases[] = {
      {{"--mode", "III", "--bits", "7", "--divider", "5", "--mix", "80"},
       "--mode III --bits 7 --divider 5 --mix 80 --output 100\n"},
      // Programs whose values no friendly setting names exactly.
      {{"--program", "LoFi"}, ""},
      {{"--program", "Imperial Code"}, ""},
      {{"--param", "Bit Depth=0.123456", "--param", "Mix Level=0.337", "--param",
        "Sample Divider=0.4321", "--param", "Mode=0.9", "--param", "Output Level=1.5e-9"},
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"editor", apptest::kProductPlugin, "--snapshot", png};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const apptest::RunResult run = runHost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    if (!c.line.empty()) {
      EXPECT_EQ(run.out, c.line);
    }
    // The sound found renders with one paste: the same file as with the settings given.
    std::vector<std::string> given = {"process",          apptest::kProductPlugin,
                                      apptest::kDemoClip, scratch.path("given.wav"),
                                      "--encoding",       "float"};
    std::vector<std::string> pasted = {"process",          apptest::kProductPlugin,
                                       apptest::kDemoClip, scratch.path("pasted.wav"),
                                       "--encoding",       "float"};
    given.insert(given.end(), c.settings.begin(), c.settings.end());
    for (const std::string& word : splitLine(run.out)) pasted.push_back(word);
    ASSERT_EQ(runHost(given).status, 0);
    const apptest::RunResult again = runHost(pasted);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(apptest::readFile(scratch.path("given.wav")) ==
                apptest::readFile(scratch.path("pasted.wav")))
        << run.out;
  }
}

TEST(EditorCommandTest, ErrorsSayWhatIsWrongAndTheEditorStillClosesBeforeTheInstance) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  Scratch scratch;
  const std::string png = scratch.path("editor.png");
  const std::string unwritable = scratch.path("no-such-folder/editor.png");
  const Case cases[] = {
    {"no editor",
     {"editor", apptest::kFrameworkPlugin, "--snapshot", png},
     1,
     "has no editor (flag bit 0 is clear)"},
    {"knob mode",
     {"editor", kEditorPlugin, "--knob-mode", "3", "--snapshot", png},
     2,
     "--knob-mode takes 0, 1 or 2"},
    {"two plug-ins",
     {"editor", kEditorPlugin, kEditorPlugin, "--snapshot", png},
     2,
     "editor takes one plug-in file"},
    {"unknown option",
     {"editor", kEditorPlugin, "--adding", "--snapshot", png},
     2,
     "editor does not take --adding"},
    {"bad setting",
     {"editor", kEditorPlugin, "--param", "Level=2", "--snapshot", png},
     2,
     "takes a normalised value"},
    {"unwritable", {"editor", kEditorPlugin, "--snapshot", unwritable}, 1, "cannot create"},
#if !defined(_WIN32)
    {"no windows", {"editor", kEditorPlugin}, 2, "give --snapshot FILE.png"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestLog log(scratch.path("requests.txt"));
#if !defined(_WIN32)
    // Without a display there are no windows to show the editor in.
    const char* display = getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    if (std::string(c.name) == "no windows") unsetenv("DISPLAY");
    const apptest::RunResult run = runHost(c.args);
    if (display != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
#else
    const apptest::RunResult run = runHost(c.args);
#endif
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // A snapshot that could not be written is found before the plug-in is loaded.
    if (std::string(c.name) == "unwritable") {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

#if !defined(_WIN32)
// The disk fills up while the snapshot is written (a file size limit stands in for it, so
// that writes past 1 KiB fail): one error line naming the file, a failing status, and no
// truncated PNG where the snapshot was to go; an earlier file there stays as it was. The
// editor has closed before the instance all the same.
TEST(EditorCommandTest, AFullDiskLeavesNoTruncatedSnapshot) {
  Scratch scratch;
  const std::string png = scratch.path("editor.png");
  ASSERT_EQ(runHost({"editor", kEditorPlugin, "--snapshot", png}).status, 0);
  ASSERT_GT(apptest::readFile(png).size(), 1024u) << "the snapshot would fit anyway";
  apptest::writeFile(png, "the earlier snapshot");
  RequestLog log(scratch.path("requests.txt"));
  // Past the limit a write fails with EFBIG instead of the signal ending the program.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  const apptest::RunResult run =
      runHost({"editor", kEditorPlugin, "--snapshot", png}, {"/usr/bin/prlimit", "--fsize=1024"});
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "brakkel-host: error: cannot write " + png + ": file too large\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(apptest::readFile(png), "the earlier snapshot");
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"editor.png", "requests.txt"}));
  const std::vector<std::string> requests = log.lines();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[requests.size() - 2], "15");
  EXPECT_EQ(requests.back(), "1");
}
#endif

}  // namespace
