// The hero's sprite on the placeholder sheets, whose cells each have a colour of their own: for each state and frame,
// the presented frame shows the expected cell at the expected place (mirrored where the hero faces left).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/player/hero_sprite.h"
#include "platform/display/headless_display.h"
#include "tests/game_player_hero/hero_fixture.h"
#include "tools/placeholder/asset_table.h"
#include "tools/placeholder/asset_writers.h"

namespace {

using game_test::HeroTest;

// The placeholder picture of `path` as the generator draws it (an empty raster for a path it does not have); each is
// drawn once per process.
const PlaceholderRaster& Sheet(const std::string& path) {
  static std::map<std::string, PlaceholderRaster> drawn;
  const auto found = drawn.find(path);
  if (found != drawn.end()) return found->second;
  PlaceholderRaster& raster = drawn[path];
  const auto& images = PlaceholderImages();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (path == images[i].path) {
      raster = DrawPlaceholderImage(images[i], static_cast<int>(i));
      break;
    }
  }
  return raster;
}

// The pictures load_hero_images() loads for either hero: all that these tests draw.
constexpr const char* kHeroPictures[] = {
    "gsx/cr/common.png",       "gsx/cr/galeo1.png",        "gsx/cr/galeo2.png",        "gsx/cr/galeo3.png",
    "gsx/cr/lisel1.png",       "gsx/cr/lisel2.png",        "gsx/cr/lisel3.png",        "gsx/cr/lisel4.png",
    "gsx/cr/katana1.png",      "gsx/cr/katana2.png",       "gsx/cr/katana3.png",       "gsx/system/stand_01.png",
    "gsx/system/stand_03.png", "gsx/system/menu_back.png", "gsx/system/menu_back2.png"};

std::uint32_t At(const PlaceholderRaster& r, int x, int y) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)) * 3;
  return std::uint32_t{r.rgb[i]} << 16 | std::uint32_t{r.rgb[i + 1]} << 8 | r.rgb[i + 2];
}

struct SpriteCase {
  const char* what;
  int hero_id;
  std::function<void()> set;
  const char* sheet;  // the picture drawn on top at the probe
  int cx, cy, w, h;   // its cell
  int dx, dy;         // where it is drawn, from (mx, my)
  bool mirrored;
};

class HeroSprite : public HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    // Only the hero's pictures, as the placeholder tree has them, instead of a copy of the whole tree: under
    // ThreadSanitizer, where the suites that play on the whole tree do not run, drawing it was 14 s for these tests
    // alone.
    for (const char* path : kHeroPictures) {
      const PlaceholderRaster& raster = Sheet(path);
      ASSERT_GT(raster.width, 0) << path;
      const PlaceholderBytes png = EncodePlaceholderPng(raster);
      ASSERT_FALSE(png.empty()) << path;
      const std::filesystem::path file = std::filesystem::current_path() / path;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      out.close();
      ASSERT_TRUE(out) << path;
    }
  }
};

TEST_F(HeroSprite, EachStateDrawsItsCell) {
  const SpriteCase cases[] = {
      {"standing", 0, [] { idle_anim = 0; }, "gsx/cr/galeo1.png", 171, 0, 57, 108, 0, -2, false},
      {"standing, later", 0, [] { idle_anim = 25; }, "gsx/cr/galeo1.png", 285, 0, 57, 108, 0, -2, false},
      {"walking right", 0, [] { pose = 3; }, "gsx/cr/galeo1.png", 114, 108, 57, 108, 0, -2, false},
      {"walking left", 0, [] { pose = 13; }, "gsx/cr/galeo1.png", 114, 108, 57, 108, 0, -2, true},
      {"walking and shooting", 0,
       [] {
         pose = 2;
         shot_pose = 5;
       },
       "gsx/cr/galeo1.png", 57, 216, 57, 108, 0, -2, false},
      {"crouching", 0, [] { crouching = 1; }, "gsx/cr/galeo1.png", 513, 0, 57, 108, 0, -2, false},
      {"rising", 0,
       [] {
         jumping = rising = 1;
         jump_anim = 12;
       },
       "gsx/cr/galeo1.png", 57, 324, 57, 108, 0, -2, false},
      {"jump past its top", 0,
       [] {
         jumping = 1;
         jump_anim = 27;
       },
       "gsx/cr/galeo1.png", 285, 324, 57, 108, 0, -2, false},
      {"falling", 0,
       [] {
         falling = 1;
         jump_anim = 7;
       },
       "gsx/cr/galeo1.png", 285, 324, 57, 108, 0, -2, false},
      {"hit", 0,
       [] {
         hurt = 1;
         hurt_count = 15;
       },
       "gsx/cr/galeo2.png", 663, 0, 57, 108, 0, -2, false},
      {"dying facing right", 0, [] { PlayerState = player_dead; }, "gsx/cr/galeo2.png", 0, 108, 108, 108, -50, 0,
       false},
      {"dying facing left", 0,
       [] {
         PlayerState = player_dead;
         pose = 10;
         skill_step = 32;
       },
       "gsx/cr/galeo2.png", 216, 108, 108, 108, 0, 0, true},
      {"climbing", 0,
       [] {
         on_ladder = 1;
         ladder = 12;
       },
       "gsx/cr/galeo3.png", 114, 324, 57, 108, 0, -2, false},
      {"getting onto the ladder", 0,
       [] {
         on_ladder = 1;
         ladder_move = 1;
         ladder = 3;
       },
       "gsx/cr/galeo1.png", 456, 540, 57, 108, 0, -2, false},
      {"dashing", 0,
       [] {
         pose = 4;
         dashing = 1;
         dash = 3;
       },
       "gsx/cr/galeo2.png", 390, 0, 108, 108, -30, -2, false},
      {"melee", 0,
       [] {
         PlayerState = player_melee;
         melee_count = 10;
       },
       "gsx/cr/galeo2.png", 360, 216, 120, 108, -32, -2, false},
      {"stage clear", 0,
       [] {
         PlayerState = player_stage_clear_2;
         frame_counter = 100;
       },
       "gsx/cr/galeo1.png", 399, 0, 57, 108, 0, 0, false},
      {"tea", 0, [] { tea = 2100; }, "gsx/cr/galeo3.png", 57, 0, 57, 108, 0, -2, false},
      {"second hero standing", 1, [] { idle_anim = 20; }, "gsx/cr/lisel1.png", 120, 0, 120, 108, -31, -2, false},
      {"second hero walking", 1, [] { pose = 5; }, "gsx/cr/katana1.png", 480, 108, 120, 108, -31, -2, false},
      {"second hero hit, other costume", 1,
       [] {
         hurt = 1;
         hurt_count = 12;
         accessory = 14;
       },
       "gsx/cr/lisel4.png", 680, 0, 120, 108, -31, -2, false},
      {"second hero's first swing", 1,
       [] {
         PlayerState = player_attack_1;
         attack_count = 6;
       },
       "gsx/cr/katana2.png", 120, 0, 120, 108, -21, -2, false},
      {"second hero climbing over", 1,
       [] {
         on_ladder = 1;
         ladder_move = 2;
         ladder = 25;
       },
       "gsx/cr/lisel1.png", 240, 648, 120, 108, -31, -2, false},
  };
  int loaded = -1;  // the hero whose pictures are loaded
  for (const SpriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    player_globals = PlayerGlobals{};
    hero = c.hero_id;
    hp = 100;
    accessory = accessory_none;
    mx = 300;
    my = 200;
    if (hero != loaded) load_hero_images();
    loaded = hero;
    c.set();
    SelectDrawTarget(-2);
    DrawRectangle(0, 0, 640, 480, MakeColorValue(1, 2, 3), 1);
    draw_hero_sprite();
    PresentBackScreen();
    const PlaceholderRaster& sheet = Sheet(c.sheet);
    ASSERT_GT(sheet.width, 0);
    int wrong = 0;
    for (const int px : {c.w / 3, c.w / 2}) {
      for (const int py : {c.h / 3, c.h / 2}) {
        const int sx = c.cx + (c.mirrored ? c.w - 1 - px : px);
        const std::uint32_t want = At(sheet, sx, c.cy + py);
        if ((platform::headless::FramebufferPixel(mx + c.dx + px, my + c.dy + py) & 0xFFFFFF) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(HeroSprite, TheMeleeFrameNumberAndTheBlinkingAfterAHit) {
  load_hero_images();
  PlayerState = player_melee;
  const int expected[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 7};
  for (int a = 0; a < 22; ++a) {
    melee_count = a;
    draw_hero_sprite();
    EXPECT_EQ(melee_frame, expected[a]) << a;
  }
  PlayerState = player_free;
  hurt = 1;
  for (const int count : {30, 31, 32, 33}) {
    hurt_count = count;
    SelectDrawTarget(-2);
    DrawRectangle(0, 0, 640, 480, MakeColorValue(1, 2, 3), 1);
    draw_hero_sprite();
    PresentBackScreen();
    const bool drawn = (platform::headless::FramebufferPixel(mx + 28, my + 50) & 0xFFFFFF) != 0x010203;
    EXPECT_EQ(drawn, count % 2 == 0) << count;
  }
  // A hero that dies during the protection time (falling out of the area) is not hurt any further, so its counter
  // stands still: the death pose is drawn whatever the counter, or an odd one would hide the whole death.
  PlayerState = player_dead;
  for (const int count : {31, 32}) {
    hurt_count = count;
    skill_step = 0;
    SelectDrawTarget(-2);
    DrawRectangle(0, 0, 640, 480, MakeColorValue(1, 2, 3), 1);
    draw_hero_sprite();
    PresentBackScreen();
    EXPECT_NE(platform::headless::FramebufferPixel(mx + 28, my + 50) & 0xFFFFFF, 0x010203u) << count;
  }
}

// The presented pixels around the hero after drawing it on a plain screen.
std::vector<std::uint32_t> DrawnAroundTheHero() {
  SelectDrawTarget(-2);
  DrawRectangle(0, 0, 640, 480, MakeColorValue(1, 2, 3), 1);
  draw_hero_sprite();
  PresentBackScreen();
  std::vector<std::uint32_t> pixels;
  for (int y = my - 10; y < my + 110; ++y) {
    for (int x = mx - 60; x < mx + 130; ++x) pixels.push_back(platform::headless::FramebufferPixel(x, y) & 0xFFFFFF);
  }
  return pixels;
}

// A dash held against a wall: the dash runs (its counter and flag) but the hero does not move, so its facing value is
// a standing one; the hero is drawn exactly as standing, and the dash's dust is not raised on its dust frame.
TEST_F(HeroSprite, ADashHeldAgainstAWallShowsTheHeroStandingWithoutDust) {
  constexpr int kFloorY = 300;
  FloorRow(-120, 480, kFloorY);
  WallColumn(260, -240, kFloorY);
  for (const int h : {0, 1}) {
    SCOPED_TRACE(h);
    hero = h;
    reset_player_stats();
    load_hero_images();
    StandOn(kFloorY, 212);
    Tick(game_test::kDash | pad_right);
    ASSERT_EQ(mx, 212) << "the wall holds the hero";
    ASSERT_EQ(dashing, 1);
    ASSERT_EQ(dash, 1) << "a dust frame";
    ASSERT_EQ(pose, 0) << "standing facing value";
    for (EffectRecord& e : effects) e = EffectRecord{};
    const std::vector<std::uint32_t> drawn = DrawnAroundTheHero();
    int dust = 0;
    for (const EffectRecord& e : effects) dust += e.active != 0 ? 1 : 0;
    EXPECT_EQ(dust, 0);
    dashing = 0;
    EXPECT_TRUE(drawn == DrawnAroundTheHero()) << "not drawn as standing";
    for (EffectRecord& e : effects) e = EffectRecord{};
  }
}

}  // namespace
