// Scenes that run one enemy or hazard record from a set state with a player placed next to it, and the rows they are
// compared with: what the record fired or started (on which frame, where, with which arguments), how far it moved,
// when it ended, the frames on which it hurt, the edges of its sight windows and of its gimmick test boxes.
//
// Rows may also give the record's path (where it stands after chosen frames: speeds, rests, bobs) and the cells it
// shows on chosen frames (a cell's timing, its place in the sheet and where it is drawn).
//
// Every scene stands its record at world (world_x, world_y) with the camera putting that at screen (screen_x,
// screen_y), so a mix-up of world and screen coordinates shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/public_api.h"
#include "engine/core/random.h"
#include "game/common/game_constants.h"
#include "game/common/hero_facing.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"
#include "game/player/particles.h"
#include "game/stage/stage_object.h"

namespace scene {

inline constexpr int world_x = 2000, world_y = 1000, screen_x = 300, screen_y = 200;
inline constexpr int any = -99999;  // a value a row does not check
inline constexpr int own = -1000;   // a hazard parameter that is the spawning record's own index

// Empty pools, the camera, a fresh player far away, a seeded random generator.
inline void Reset() {
  SeedRandom(4357);
  free_all_enemies();
  free_all_hazards();
  for (StageObject& g : gimmicks) g = StageObject{};
  gimmick_count = 0;
  for (EffectRecord& e : effects) e.active = 0;
  for (Particle& p : particles) p.active = 0;
  for (ParticleGroup& g : particle_groups) g.active = 0;
  player_globals = PlayerGlobals{};
  for (auto& f : collect_flags) f = 0;
  stage = 1;
  hero = 0;
  hp = max_hp = 100;
  accessory = 99;
  story_event = 0;
  scene_state.step = 0;
  facing_left = 0;
  g_x = world_x - screen_x;
  g_y = screen_y - world_y;
  mx = my = 20000;
}

// The player at (dx, dy) from a world point's screen position.
inline void PlayerAt(int x, int y, int dx, int dy) {
  mx = x - g_x + dx;
  my = y + g_y + dy;
}
inline void PlayerAt(const EnemyRecord& e, int dx, int dy) { PlayerAt(e.x, e.y, dx, dy); }
inline void PlayerAt(const HazardRecord& h, int dx, int dy) { PlayerAt(h.x, h.y, dx, dy); }

// A solid gimmick in use covering world x0..x1, y0..y1.
inline void Solid(int x0, int x1, int y0, int y1) {
  StageObject& g = gimmicks[gimmick_count++];
  g = StageObject{};
  g.solid = 1;
  g.in_use = 1;
  g.x = x0;
  g.y = y0;
  g.box_x0 = 0;
  g.box_x1 = x1 - x0;
  g.box_y0 = 0;
  g.box_y1 = y1 - y0;
}
// A wide floor whose top lies one pixel inside the bottom `bottom` of a test box of a record at (x, y).
inline void Floor(int x, int y, int bottom) { Solid(x - 3000, x + 3000, y + bottom - 1, y + bottom + 40); }
inline void Floor(const EnemyRecord& e, int bottom) { Floor(e.x, e.y, bottom); }

// ---- What a record did ------------------------------------------------------------------------------------------

enum What { hazard, effect, particle, group };
// Where an event's position is measured from: the record at the spawn_hazard call, or at the start or the end of
// the frame (effects, particles and particle groups are read from their pools after the frame).
enum At { at_call, at_start, at_end };
struct Event {
  int frame;  // 1 is the first frame of the scene
  What what;
  int kind;    // hazard kind, effect type, particle type or particle group type
  int p;       // hazard direction, particle group parameter
  int dx, dy;  // position from the record's
  int q = 0;   // hazard parameter (own: the record's index)
  At at = at_call;
  int spread = 0;  // dx and dy may each lie anywhere in dx .. dx + spread (random offsets)
};

inline std::string Describe(const Event& e) {
  static const char* const names[] = {"hazard", "effect", "particle", "group"};
  std::ostringstream s;
  s << "frame " << e.frame << ": " << names[e.what] << " " << e.kind;
  if (e.what == hazard || e.what == group) s << " p " << e.p;
  s << " at (" << e.dx << ", " << e.dy << ")";
  if (e.what == hazard) s << " q " << (e.q == own ? std::string("own") : std::to_string(e.q));
  return s.str();
}

// Where the record stands after `frame`, from where it stood before the first frame.
struct Pos {
  int frame, dx, dy;
};
// The `nth` cell (0: the first) drawn on `frame`: its place (cx, cy) in the sheet and, unless `any`, its screen
// position (dx, dy) from the record's screen position at the start of that frame.
struct Cell {
  int frame, cx, cy;
  int dx = any, dy = any;
  int nth = 0;
};

inline std::string Describe(const Pos& p) {
  std::ostringstream s;
  s << "after frame " << p.frame << ": moved (" << p.dx << ", " << p.dy << ")";
  return s.str();
}
inline std::string Describe(const Cell& c) {
  std::ostringstream s;
  s << "frame " << c.frame << " draw " << c.nth << ": cell (" << c.cx << ", " << c.cy << ")";
  if (c.dx != any) s << " at (" << c.dx << ", " << c.dy << ")";
  return s.str();
}

// The events of a scene, gathered frame by frame, with the record's path and the cells drawn.
class Recorder {
 public:
  // `x`, `y` give the subject's position at any moment (read at the spawn_hazard call and around each frame).
  Recorder(int (*x)(), int (*y)(), int own_index) : x_(x), y_(y), own_(own_index) {
    current() = this;
    hazard_spawn_watch = &Watch;
    enemy_detail::cell_draw_watch = &WatchCell;
    x0_ = x_();
    y0_ = y_();
  }
  ~Recorder() {
    hazard_spawn_watch = nullptr;
    enemy_detail::cell_draw_watch = nullptr;
    current() = nullptr;
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void BeforeFrame(int frame) {
    frame_ = frame;
    start_x_ = x_();
    start_y_ = y_();
    for (int k = 0; k < effect_pool_size; ++k) effect_was_[k] = effects[k].active != 0;
    for (int k = 0; k < particle_pool_size; ++k) particle_was_[k] = particles[k].active != 0;
    for (int k = 0; k < particle_group_pool_size; ++k) group_was_[k] = particle_groups[k].active != 0;
  }
  void AfterFrame() {
    const int ex = x_(), ey = y_();
    path_.push_back({frame_, ex - x0_, ey - y0_});
    for (int k = 0; k < effect_pool_size; ++k) {
      const EffectRecord& r = effects[k];
      if (r.active != 0 && !effect_was_[k]) Add(effect, r.type, 0, r.x - 10, r.y, 0, ex, ey);
    }
    for (int k = 0; k < particle_pool_size; ++k) {
      const Particle& r = particles[k];
      if (r.active != 0 && !particle_was_[k]) Add(particle, r.type, 0, r.x, r.y, 0, ex, ey);
    }
    for (int k = 0; k < particle_group_pool_size; ++k) {
      const ParticleGroup& r = particle_groups[k];
      if (r.active != 0 && !group_was_[k]) Add(group, r.type, r.param, r.px[0], r.py[0], 0, ex, ey);
    }
  }

  // The events seen, each measured as the matching expected event says (or from the end of the frame), with a
  // random offset within the expected spread shown as the expected value.
  std::vector<Event> Seen(const std::vector<Event>& expected) const {
    std::vector<Event> out;
    std::vector<bool> used(expected.size(), false);
    for (const Raw& r : raw_) {
      Event e{r.frame, r.what, r.kind, r.p, r.x - r.end_x, r.y - r.end_y, r.q, at_end};
      if (r.what == hazard) {
        e.dx = r.x - r.call_x;
        e.dy = r.y - r.call_y;
      }
      for (std::size_t k = 0; k < expected.size(); ++k) {
        const Event& x = expected[k];
        if (used[k] || x.frame != r.frame || x.what != r.what || x.kind != r.kind) continue;
        if (r.what != hazard) {
          const int bx = x.at == at_start ? r.start_x : r.end_x;
          const int by = x.at == at_start ? r.start_y : r.end_y;
          e.dx = r.x - bx;
          e.dy = r.y - by;
          if (e.dx >= x.dx && e.dx <= x.dx + x.spread) e.dx = x.dx;
          if (e.dy >= x.dy && e.dy <= x.dy + x.spread) e.dy = x.dy;
        }
        used[k] = true;
        break;
      }
      out.push_back(e);
    }
    return out;
  }

  // The path at the frames the expected points name (a frame not run shows as moved (any, any); an axis the point
  // leaves open as any).
  std::vector<std::string> SeenPath(const std::vector<Pos>& expected) const {
    std::vector<std::string> out;
    for (const Pos& p : expected) {
      Pos seen{p.frame, any, any};
      for (const Pos& q : path_) {
        if (q.frame == p.frame) seen = q;
      }
      if (p.dx == any) seen.dx = any;
      if (p.dy == any) seen.dy = any;
      out.push_back(Describe(seen));
    }
    return out;
  }
  // The cells drawn as the expected cells name them (frame, nth draw; the position measured when expected).
  std::vector<std::string> SeenCells(const std::vector<Cell>& expected) const {
    std::vector<std::string> out;
    for (const Cell& c : expected) {
      Cell seen{c.frame, -1, -1, any, any, c.nth};
      int n = 0;
      for (const Drawn& d : drawn_) {
        if (d.frame != c.frame || n++ != c.nth) continue;
        seen.cx = d.cx;
        seen.cy = d.cy;
        if (c.dx != any) {
          seen.dx = d.x - d.ref_x;
          seen.dy = d.y - d.ref_y;
        }
      }
      out.push_back(Describe(seen));
    }
    return out;
  }

 private:
  struct Drawn {
    int frame, x, y, cx, cy, ref_x, ref_y;
  };
  static void WatchCell(int x, int y, int cx, int cy, int, int) {
    Recorder* r = current();
    r->drawn_.push_back({r->frame_, x, y, cx, cy, r->start_x_ - g_x, r->start_y_ + g_y});
  }
  struct Raw {
    int frame;
    What what;
    int kind, p, x, y, q;
    int call_x, call_y, start_x, start_y, end_x, end_y;
  };
  static Recorder*& current() {
    static Recorder* r = nullptr;
    return r;
  }
  static void Watch(int type, int direction, int x, int y, int param) {
    Recorder* r = current();
    r->Add(hazard, type, direction, x, y, param == r->own_ && r->own_ >= 0 ? own : param, r->x_(), r->y_());
  }
  void Add(What what, int kind, int p, int x, int y, int q, int ref_x, int ref_y) {
    raw_.push_back({frame_, what, kind, p, x, y, q, ref_x, ref_y, start_x_, start_y_, ref_x, ref_y});
  }

  int (*x_)();
  int (*y_)();
  int own_;
  int frame_ = 0;
  int start_x_ = 0, start_y_ = 0;
  int x0_ = 0, y0_ = 0;
  std::vector<Pos> path_;
  std::vector<Drawn> drawn_;
  bool effect_was_[effect_pool_size] = {};
  bool particle_was_[particle_pool_size] = {};
  bool group_was_[particle_group_pool_size] = {};
  std::vector<Raw> raw_;
};

// The events in frame order (hazards, effects, particles, groups within a frame; calls in their order), described.
inline std::vector<std::string> Described(std::vector<Event> events) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.what < b.what;
  });
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(Describe(e));
  return out;
}

// ---- Sight windows and gimmick boxes ----------------------------------------------------------------------------

// A window along one axis, as pairs of player offsets from the record's screen position: the first of a pair is
// the last place that triggers, the second the first that does not.
struct Window {
  std::vector<std::pair<int, int>> edges;
  int centre = 0;  // an offset that triggers on this axis (used while the other axis is probed)
};
// |s - m + c| < r (s the record's screen coordinate, m the player's): the player within r - 1 of s + c.
inline Window Near(int c, int r) { return {{{c + r - 1, c + r}, {c - r + 1, c - r}}, c}; }
// s + a < m + o < s + b.
inline Window Between(int a, int b, int o) { return {{{a + 1 - o, a - o}, {b - 1 - o, b - o}}, (a + b) / 2 - o}; }
// |s - m + c| > r: the player more than r from s + c (a leaving limit).
inline Window Beyond(int c, int r) { return {{{c + r + 1, c + r}, {c - r - 1, c - r}}, c}; }
// The axis not tested: the player level with the record (offset `at`).
inline Window Level(int at = 0) { return {{}, at}; }

// Calls probe(dx, dy, reacts) one pixel inside (reacts true) and one outside each edge of both windows, the other
// axis held at its window's centre.
template <typename Probe>
void ProbeEdges(const Window& x, const Window& y, Probe&& probe) {
  for (const auto& [in, out] : x.edges) {
    probe(in, y.centre, true);
    probe(out, y.centre, false);
  }
  for (const auto& [in, out] : y.edges) {
    probe(x.centre, in, true);
    probe(x.centre, out, false);
  }
}

// A gimmick test box: world x + left .. x + right, y + top .. y + bottom of the record.
struct Box {
  int left, right, top, bottom;
};
// The Parts write boxes in two orders.
inline constexpr Box XY(int a, int b, int c, int d) { return {a, b, c, d}; }    // x + a .. x + b, y + c .. y + d
inline constexpr Box LTRB(int l, int t, int r, int b) { return {l, r, t, b}; }  // left, top, right, bottom

// The probes of a box: for each edge a thin solid slab that overlaps the box by one pixel (first) and one that
// just touches it (second), both reaching across the box's other axis.
struct Probe {
  int x0, x1, y0, y1;
};
inline std::vector<std::pair<Probe, Probe>> Probes(const Box& b, int x, int y) {
  constexpr int slab = 3, margin = 2;
  const int l = x + b.left, r = x + b.right, t = y + b.top, d = y + b.bottom;
  return {
      {{r - 1, r + slab, t - margin, d + margin}, {r, r + slab, t - margin, d + margin}},
      {{l - slab, l + 1, t - margin, d + margin}, {l - slab, l, t - margin, d + margin}},
      {{l - margin, r + margin, d - 1, d + slab}, {l - margin, r + margin, d, d + slab}},
      {{l - margin, r + margin, t - slab, t + 1}, {l - margin, r + margin, t - slab, t}},
  };
}

// ---- Enemy scenes -----------------------------------------------------------------------------------------------

// The record of a scene takes pool index `subject` (the records before it are of kind 0, which does nothing), so
// that no hazard parameter of 0..19 can pass for its own index.
inline constexpr int subject = 20;
inline int EnemyX() { return enemy_pool[subject].x; }
inline int EnemyY() { return enemy_pool[subject].y; }

inline EnemyRecord& SpawnEnemy(int kind, int param) {
  Reset();
  for (int k = 0; k < subject; ++k) spawn_enemy(0, 0, 0, 0, 0, 0);
  spawn_enemy(kind, param, world_x / screen_w, world_y / screen_h, world_x % screen_w, world_y % screen_h);
  return enemy_pool[subject];
}

using EnemySetup = void (*)(EnemyRecord&);
using EnemyField = int (*)(const EnemyRecord&);
inline int Mode(const EnemyRecord& e) { return e.mode; }
inline int State(const EnemyRecord& e) { return e.state; }
inline int Facing(const EnemyRecord& e) { return e.facing; }
inline int Fall(const EnemyRecord& e) { return e.fall; }

// A scene: the record set up, run for `frames`, then compared with its row.
struct KindScene {
  const char* what;  // the row's source, in the Part's words
  int kind, param;
  EnemySetup setup;
  int frames;
  std::vector<Event> events;         // everything it fires and starts, exactly
  int moved_x = any, moved_y = any;  // how far it moved over the frames
  int state = any, mode = any;       // its state and mode at the end
  std::vector<Pos> path = {};        // where it stands after some frames
  std::vector<Cell> cells = {};      // the cells it shows on some frames
};

template <typename T>
std::vector<std::string> DescribedAll(const std::vector<T>& v) {
  std::vector<std::string> out;
  for (const T& x : v) out.push_back(Describe(x));
  return out;
}

inline void RunRow(const KindScene& s) {
  SCOPED_TRACE(s.what);
  EnemyRecord& e = SpawnEnemy(s.kind, s.param);
  s.setup(e);
  const int x0 = e.x, y0 = e.y;
  std::vector<Event> seen;
  std::vector<std::string> path, cells;
  {
    Recorder r(&EnemyX, &EnemyY, subject);
    for (int f = 1; f <= s.frames; ++f) {
      r.BeforeFrame(f);
      update_enemies();
      r.AfterFrame();
    }
    seen = r.Seen(s.events);
    path = r.SeenPath(s.path);
    cells = r.SeenCells(s.cells);
  }
  EXPECT_EQ(Described(seen), Described(s.events));
  EXPECT_EQ(path, DescribedAll(s.path));
  EXPECT_EQ(cells, DescribedAll(s.cells));
  if (s.moved_x != any) {
    EXPECT_EQ(e.x - x0, s.moved_x) << "moved across";
  }
  if (s.moved_y != any) {
    EXPECT_EQ(e.y - y0, s.moved_y) << "moved up or down";
  }
  if (s.state != any) {
    EXPECT_EQ(e.state, s.state) << "state";
  }
  if (s.mode != any) {
    EXPECT_EQ(e.mode, s.mode) << "mode";
  }
}

// A sight window (or a leaving limit): with the player at each edge's triggering place the record reacts within
// `frames`, one pixel further out it does not.
struct KindSight {
  const char* what;
  int kind, param;
  EnemySetup setup;           // the state that looks; the player is placed afterwards
  Window x, y;                // player offsets from the record's screen position
  EnemyField reacted = Mode;  // its value changes when the record reacts
  int frames = 1;
};

inline void RunRow(const KindSight& s) {
  SCOPED_TRACE(s.what);
  auto value_with_player = [&s](int dx, int dy, int* before) {
    EnemyRecord& e = SpawnEnemy(s.kind, s.param);
    s.setup(e);
    *before = s.reacted(e);
    PlayerAt(e, dx, dy);
    for (int f = 0; f < s.frames; ++f) update_enemies();
    return s.reacted(enemy_pool[subject]);
  };
  auto probe = [&](int dx, int dy, bool triggers) {
    int before = 0;
    const int after = value_with_player(dx, dy, &before);
    if (triggers) {
      EXPECT_NE(after, before) << "player at (" << dx << ", " << dy << ") from the record: should react";
    } else {
      EXPECT_EQ(after, before) << "player at (" << dx << ", " << dy << ") from the record: should not react";
    }
  };
  ProbeEdges(s.x, s.y, probe);
}

// A gimmick test box: a slab overlapping each edge by a pixel changes `field` in the frame, one just touching it
// does not. The box is placed where the record stands after the frame (`at_start`: before it), as seen without
// any gimmick.
struct KindBox {
  const char* what;
  int kind, param;
  EnemySetup setup;  // the state that tests the box, the player placed
  Box box;
  EnemyField field;
  bool at_start = false;
};

inline void RunRow(const KindBox& s) {
  SCOPED_TRACE(s.what);
  EnemyRecord& e = SpawnEnemy(s.kind, s.param);
  s.setup(e);
  const int sx = e.x, sy = e.y;
  update_enemies();
  const int bx = s.at_start ? sx : e.x, by = s.at_start ? sy : e.y;
  const int plain = s.field(e);
  const std::vector<std::pair<Probe, Probe>> probes = Probes(s.box, bx, by);
  static const char* const edges[] = {"right", "left", "bottom", "top"};
  for (std::size_t k = 0; k < probes.size(); ++k) {
    for (const bool overlapping : {true, false}) {
      const Probe& p = overlapping ? probes[k].first : probes[k].second;
      EnemyRecord& r = SpawnEnemy(s.kind, s.param);
      s.setup(r);
      Solid(p.x0, p.x1, p.y0, p.y1);
      update_enemies();
      if (overlapping) {
        EXPECT_NE(s.field(r), plain) << edges[k] << " edge, a slab overlapping it";
      } else {
        EXPECT_EQ(s.field(r), plain) << edges[k] << " edge, a slab touching it";
      }
    }
  }
}

// A roll: on the frame the record draws GetRandomUpTo(n) first, and `field` then holds what the row's table gives
// for that roll. Run for many seeds, the roll predicted by drawing it once from the same seed.
struct KindRoll {
  const char* what;
  int kind, param;
  EnemySetup setup;
  int n;
  int (*expected)(int roll);
  EnemyField field;
};

inline void RunRow(const KindRoll& s) {
  SCOPED_TRACE(s.what);
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    EnemyRecord& e = SpawnEnemy(s.kind, s.param);
    s.setup(e);
    SeedRandom(seed);
    const int roll = GetRandomUpTo(s.n);
    SeedRandom(seed);
    update_enemies();
    EXPECT_EQ(s.field(e), s.expected(roll)) << "roll " << roll;
  }
}

// ---- Hazard scenes ----------------------------------------------------------------------------------------------

inline int HazardX() { return hazard_pool[0].x; }
inline int HazardY() { return hazard_pool[0].y; }

inline HazardRecord& SpawnHazard(int kind, int p, int q) {
  Reset();
  spawn_hazard(kind, p, world_x, world_y, q);
  return hazard_pool[0];
}

using HazardSetup = void (*)(HazardRecord&);
using HazardField = int (*)(const HazardRecord&);
inline int HState(const HazardRecord& h) { return h.state; }
inline int HDirection(const HazardRecord& h) { return h.direction; }
inline int HFall(const HazardRecord& h) { return h.fall_speed; }
inline void Nothing(HazardRecord&) {}

struct HazardScene {
  const char* what;
  int kind, p, q;
  HazardSetup setup;
  int frames;
  std::vector<Event> events;
  int moved_x = any, moved_y = any;
  int freed = any;                       // the frame on which its record is freed (0: still taken at the end)
  int hurts_from = any, hurts_to = any;  // the first and last frame on which it hurt the player (0: never)
  HazardField field = nullptr;           // and this field's value at the end
  int value = any;
  std::vector<Pos> path = {};    // where it stands after some frames
  std::vector<Cell> cells = {};  // the cells it shows on some frames
};

inline void RunRow(const HazardScene& s) {
  SCOPED_TRACE(s.what);
  HazardRecord& h = SpawnHazard(s.kind, s.p, s.q);
  s.setup(h);
  const int x0 = h.x, y0 = h.y;
  int freed = 0, first_hurt = 0, last_hurt = 0, hurt_frames = 0;
  std::vector<Event> seen;
  std::vector<std::string> path, cells;
  {
    Recorder r(&HazardX, &HazardY, -1);
    for (int f = 1; f <= s.frames; ++f) {
      r.BeforeFrame(f);
      hurt = 0;
      hp = 100;
      update_hazards();
      r.AfterFrame();
      if (hp < 100) {
        if (first_hurt == 0) first_hurt = f;
        last_hurt = f;
        ++hurt_frames;
      }
      if (h.state == hazard_free && freed == 0) freed = f;
    }
    seen = r.Seen(s.events);
    path = r.SeenPath(s.path);
    cells = r.SeenCells(s.cells);
  }
  EXPECT_EQ(Described(seen), Described(s.events));
  EXPECT_EQ(path, DescribedAll(s.path));
  EXPECT_EQ(cells, DescribedAll(s.cells));
  if (s.moved_x != any) {
    EXPECT_EQ(h.x - x0, s.moved_x) << "moved across";
  }
  if (s.moved_y != any) {
    EXPECT_EQ(h.y - y0, s.moved_y) << "moved up or down";
  }
  if (s.freed != any) {
    EXPECT_EQ(freed, s.freed) << "the frame it is freed on";
  }
  if (s.hurts_from != any) {
    EXPECT_EQ(first_hurt, s.hurts_from) << "first hurting frame";
    EXPECT_EQ(last_hurt, s.hurts_to) << "last hurting frame";
    if (first_hurt != 0) {
      EXPECT_EQ(hurt_frames, last_hurt - first_hurt + 1) << "hurts on every frame between";
    }
  }
  if (s.field != nullptr) {
    EXPECT_EQ(s.field(h), s.value);
  }
}

struct HazardSight {
  const char* what;
  int kind, p, q;
  HazardSetup setup;
  Window x, y;
  HazardField reacted;
  int frames = 1;
};

inline void RunRow(const HazardSight& s) {
  SCOPED_TRACE(s.what);
  auto probe = [&s](int dx, int dy, bool triggers) {
    HazardRecord& h = SpawnHazard(s.kind, s.p, s.q);
    s.setup(h);
    const int before = s.reacted(h);
    PlayerAt(h, dx, dy);
    for (int f = 0; f < s.frames; ++f) update_hazards();
    if (triggers) {
      EXPECT_NE(s.reacted(h), before) << "player at (" << dx << ", " << dy << ") from the hazard: should react";
    } else {
      EXPECT_EQ(s.reacted(h), before) << "player at (" << dx << ", " << dy << ") from the hazard: should not react";
    }
  };
  ProbeEdges(s.x, s.y, probe);
}

struct HazardBox {
  const char* what;
  int kind, p, q;
  HazardSetup setup;
  Box box;
  HazardField field;
  bool at_start = false;
};

inline void RunRow(const HazardBox& s) {
  SCOPED_TRACE(s.what);
  HazardRecord& h = SpawnHazard(s.kind, s.p, s.q);
  s.setup(h);
  const int sx = h.x, sy = h.y;
  update_hazards();
  const int bx = s.at_start ? sx : h.x, by = s.at_start ? sy : h.y;
  const int plain = s.field(h);
  const std::vector<std::pair<Probe, Probe>> probes = Probes(s.box, bx, by);
  static const char* const edges[] = {"right", "left", "bottom", "top"};
  for (std::size_t k = 0; k < probes.size(); ++k) {
    for (const bool overlapping : {true, false}) {
      const Probe& p = overlapping ? probes[k].first : probes[k].second;
      HazardRecord& r = SpawnHazard(s.kind, s.p, s.q);
      s.setup(r);
      Solid(p.x0, p.x1, p.y0, p.y1);
      update_hazards();
      if (overlapping) {
        EXPECT_NE(s.field(r), plain) << edges[k] << " edge, a slab overlapping it";
      } else {
        EXPECT_EQ(s.field(r), plain) << edges[k] << " edge, a slab touching it";
      }
    }
  }
}

}  // namespace scene
