// The display device's own steps: the full-screen GDI-visible mode setting the draw area back, and the log levels
// a refused mode attempt leaves.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "platform/display/ddraw.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace {

namespace dd = platform::dd;

class DisplayDevice : public HeadlessEngine {
 protected:
  void TearDown() override {
    dd::SetModeFilter(nullptr);
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
  }
  test_support::ContextModePin contextMode_;
};

// Switching the GDI-visible mode selects the screens and the former draw target again, then sets the draw area it
// noted through the clip-area setter: the float copy and the remembered request follow the area, on a graphic target
// of another size than the screens too.
TEST_F(DisplayDevice, GdiVisibleModeSetsTheDrawAreaBack) {
  contextMode_.Set();
  ChangeWindowMode(0);
  ASSERT_EQ(StartEngine(), 0);
  ApiLockGuard lock;
  SetDrawValidGraphCreateFlag(1);
  const int graph = CreateEmptyGraph(64, 64);
  SetDrawValidGraphCreateFlag(0);
  ASSERT_GE(graph, 0);
  struct Case {
    const char* name;
    int target;
    RECT area;
  };
  const Case cases[] = {
      {"the back screen", -2, RECT{10, 20, 300, 200}},
      {"a graphic", graph, RECT{10, 12, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SelectDrawTargetBody(c.target), 0);
    ASSERT_EQ(SetDrawClipArea(c.area.left, c.area.top, c.area.right, c.area.bottom), 0);
    ASSERT_EQ(SetGDIVisibleMode(1), 0);
    EXPECT_EQ(GetDrawTarget(), c.target);
    const GraphDrawState& st = g_GraphDrawState;
    EXPECT_EQ(st.DrawArea.left, c.area.left);
    EXPECT_EQ(st.DrawArea.bottom, c.area.bottom);
    EXPECT_EQ(st.DrawAreaF[0], static_cast<float>(c.area.left));
    EXPECT_EQ(st.DrawAreaF[1], static_cast<float>(c.area.top));
    EXPECT_EQ(st.DrawAreaF[2], static_cast<float>(c.area.right));
    EXPECT_EQ(st.DrawAreaF[3], static_cast<float>(c.area.bottom));
    const RECT requested = RequestedDrawClipArea();
    EXPECT_EQ(requested.left, c.area.left);
    EXPECT_EQ(requested.right, c.area.right);
    ASSERT_EQ(SetGDIVisibleMode(0), 0);
  }
}

// The raw log line (with its stamp and indent) that starts with the text after the stamp and tabs.
std::string RawLine(const std::string& log, const std::string& text) {
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tabs = line.find_first_not_of('\t', line.find(':') + 1);
    if (tabs != std::string::npos && line.compare(tabs, text.size(), text) == 0) return line;
  }
  return std::string();
}

int Indent(const std::string& line) {
  const std::size_t start = line.find(':') + 1;
  const std::size_t end = line.find_first_not_of('\t', start);
  return end == std::string::npos ? -1 : static_cast<int>(end - start);
}

// A mode attempt the display refuses returns at once, leaving the log one level deeper: the fall-back's attempt is
// logged one tab further in.
TEST_F(DisplayDevice, ARefusedModeAttemptLeavesTheLogOneLevelDeeper) {
  contextMode_.Set();
  dd::SetModeFilter([](int w, int h, int, int) { return w == 640 && h == 480; });
  ASSERT_EQ(SelectScreenMode(800, 600, 32, 0), 0);  // kept until the display device exists
  ChangeWindowMode(0);
  ASSERT_EQ(StartEngine(), 0);
  int w = 0;
  QueryScreenSize(&w, nullptr);
  EXPECT_EQ(w, 640);
  const std::string log = Log();
  const std::string refused = RawLine(log, "画面モードの変更処理を開始します 800 x 600  32 bit ");
  const std::string fallBack = RawLine(log, "画面モードの変更処理を開始します 640 x 480  16 bit ");
  ASSERT_FALSE(refused.empty());
  ASSERT_FALSE(fallBack.empty());
  EXPECT_EQ(Indent(fallBack), Indent(refused) + 1);
  EXPECT_NE(log.find("画面モードの変更に失敗しました"), std::string::npos);
}

// The log of a mode change: at the first set-up what follows the new mode (its colour information among it) is one
// level deeper than the change's first line; a later change goes back a level once its device is made again. Both
// end at the level they started on.
TEST_F(DisplayDevice, AModeChangesLogEndsAtTheLevelItStarted) {
  contextMode_.Set();
  ASSERT_EQ(StartEngine(), 0);
  const std::string first = Log();
  const std::string start = RawLine(first, "画面モード変更処理を開始します");
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(Indent(RawLine(first, "カラー情報")), Indent(start) + 1);
  EXPECT_EQ(Indent(RawLine(first, "画面モード変更処理は正常に終了しました")), Indent(start));
  ASSERT_EQ(SelectScreenMode(800, 600, 32, -1), 0);
  const std::string later = Log().substr(first.size());
  const std::string again = RawLine(later, "画面モード変更処理を開始します");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(Indent(RawLine(later, "ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します")), Indent(again) + 1);
  EXPECT_EQ(Indent(RawLine(later, "カラー情報")), Indent(again));
  EXPECT_EQ(Indent(RawLine(later, "画面モード変更処理は正常に終了しました")), Indent(again));
}

}  // namespace
}  // namespace engine_test
