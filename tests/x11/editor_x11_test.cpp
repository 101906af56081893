// The effect's editor in a real X window: the pixels the server holds for the window (its
// edit box included) are the headless golden images, pixel for pixel, for each program, the
// about screen and an entry open for typing, since one rasteriser draws both. The clicks and
// the typing are real input (xdotool).
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "gui/Frame.h"
#include "gui/PngFile.h"
#include "tests/conformance/golden_pictures.h"
#include "tests/x11/X11TestSupport.h"

namespace {

using x11test::act;
using x11test::play;

constexpr Point kHostOrigin{100, 100};

int32_t BRAKKEL_CDECL answerQuery(PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) {
  return 0;
}

struct PictureCase {
  const char* name;
  int32_t program;
  Point click;         // (-1, -1): none
  const char* typed;   // into the box the click opened; null: nothing
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

const PictureCase kPictureCases[] = {
    {"program_0_default", 0, {-1, -1}, nullptr},
    {"program_1_80s_atmo", 1, {-1, -1}, nullptr},
    {"program_2_lofi", 2, {-1, -1}, nullptr},
    {"program_3_artefacts", 3, {-1, -1}, nullptr},
    {"program_4_imperial_code", 4, {-1, -1}, nullptr},
    {"about_screen_open", 0, {150, 17}, nullptr},
    {"entry_open_for_typing", 0, {44, 76}, "7,5"},
};

class EditorPicturesX11 : public ::testing::TestWithParam<PictureCase> {
 protected:
  x11test::HostWindow host{kHostOrigin, 198, 214};
};

TEST_P(EditorPicturesX11, MatchTheHeadlessGoldenImage) {
  const PictureCase& c = GetParam();
  ASSERT_NE(host.display(), nullptr) << "no private X display";
  auto effect = std::make_unique<ReductionEffect>(answerQuery);
  effect->dispatch(2, 0, c.program, nullptr, 0.0f);
  ASSERT_EQ(effect->dispatch(14, 0, 0, host.handle(), 0.0f), 1);
  Frame* frame = static_cast<ReductionEditor*>(effect->editor)->frame;
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(x11test::dispatchUntil([&] { return !frame->isFirstDrawPending(); }));
  if (c.click.x >= 0) {
    const int64_t before = x11::buttonPressesHandled();
    ASSERT_TRUE(play(x11test::moveTo(Point{kHostOrigin.x + c.click.x, kHostOrigin.y + c.click.y}) +
                     act("click 1") + x11test::moveTo(Point{0, 0})));
    ASSERT_TRUE(x11test::dispatchUntil([&] { return x11::buttonPressesHandled() > before; }));
  }
  if (c.typed != nullptr) {
    ASSERT_NE(x11::focusedEditBox(), nullptr);
    const int64_t before = x11::keyPressesHandled();
    ASSERT_TRUE(play(act(std::string("type '") + c.typed + "'")));
    ASSERT_TRUE(x11test::dispatchUntil(
        [&] { return x11::keyPressesHandled() >= before + int64_t(strlen(c.typed)); }));
  }
  effect->dispatch(19, 0, 0, nullptr, 0.0f);
  x11::synchronize();
  Picture shown;
  shown.width = 198;
  shown.height = 214;
  shown.pixels = x11test::readBack(host.display(), frame->getWindow(), 198, 214);
  ASSERT_EQ(shown.pixels.size(), size_t(198 * 214));
  const std::string dump = outputDir() + "/x11_editor_" + c.name + ".png";
  writePng(dump.c_str(), shown.width, shown.height, shown.pixels.data());
  compareWithExpected(c.name, shown, 0);
  effect->dispatch(15, 0, 0, nullptr, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorPicturesX11, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
