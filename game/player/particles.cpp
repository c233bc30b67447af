/*
 * Keeps three fixed pools of drawn-only objects: motes, debris groups and hit sparks. Each spawn
 * claims the first inactive record and silently drops the request when none is free. Each update
 * function then moves, fades and draws every active record in one pass, turning world positions
 * into screen ones by subtracting g_x and adding g_y. Debris groups also test their pieces against
 * the solid gimmick boxes that update_particle_groups gathers first.
 */
#include "game/player/particles.h"

#include <cmath>
#include <vector>

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/stage/stage_object.h"

Particle particles[particle_pool_size];
ParticleGroup particle_groups[particle_group_pool_size];
HitSpark hit_sparks[hit_spark_pool_size];

namespace {

constexpr int particle_picture = 3;  // "gsx/smg/03.png"

struct ParticleCell {
  int x, y, w, h;
};

// A debris type's pieces: how many, the first piece's cell in its picture and the step to the next piece's cell.
struct DebrisPieces {
  int count;
  ParticleCell first;
  int step_x, step_y;
};
// Indexed by DebrisKind. Type 1 has no pieces, and the stones' zero cell is never read because
// their cells come from stone_cells. The last kind steps down its sheet rather than across it.
constexpr DebrisPieces debris_pieces[debris_kind_count] = {
    {5, {415, 450, 45, 30}, 45, 0}, {0, {0, 0, 0, 0}, 0, 0},        {3, {120, 60, 60, 60}, 60, 0},
    {2, {300, 0, 60, 50}, 60, 0},   {2, {320, 450, 40, 40}, 40, 0}, {2, {400, 320, 100, 80}, 100, 0},
    {4, {0, 0, 0, 0}, 0, 0},        {2, {0, 30, 30, 30}, 30, 0},    {2, {846, 16, 29, 13}, 29, 0},
    {2, {364, 162, 70, 16}, 70, 0}, {2, {379, 4, 50, 39}, 0, 39},
};
// The stones' pieces differ in size.
constexpr ParticleCell stone_cells[4] = {
    {479, 323, 72, 34}, {561, 322, 79, 34}, {546, 369, 89, 34}, {473, 366, 55, 38}};

int piece_count(int type) { return type >= 0 && type < debris_kind_count ? debris_pieces[type].count : 0; }

// Broken-block pieces and kinds 2..6 bounce off solid gimmicks; the rest fall through.
bool bounces(int type) { return type == debris_block || (type >= debris_leaping_ambusher && type <= debris_stones); }

// Every kind except debris_none has a sheet; -1 comes back only for type 1 and out-of-range
// values.
int group_picture(int type) {
  switch (type) {
    case debris_block: return effect_sheets[sheet_all_01];
    case debris_leaping_ambusher: return enemy_images[enemy_leaping_ambusher];
    case debris_diving_flyer: return enemy_images[enemy_diving_flyer];
    case debris_armoured_walker: return enemy_images[enemy_armoured_walker];
    case debris_splitting_caster: return enemy_images[enemy_splitting_caster];
    case debris_stones: return field_images[field_s03];
    case debris_flyer: return enemy_images[enemy_flyer];
    case debris_card_caster: return enemy_images[enemy_card_caster];
    case debris_arm_shooter: return enemy_images[enemy_arm_shooter];
    case debris_hanging_shooter: return enemy_images[enemy_hanging_shooter];
    default: return -1;
  }
}

// Pieces step across the cell row: block piece 2 is x 415 + 2 * 45 = 505, y 450, 45 by 30.
ParticleCell piece_cell(int type, int k) {
  if (type == debris_stones) return stone_cells[k];
  if (piece_count(type) == 0) return {};
  const DebrisPieces& d = debris_pieces[type];
  return {d.first.x + d.step_x * k, d.first.y + d.step_y * k, d.first.w, d.first.h};
}

// True when the piece's box (world) overlaps a solid gimmick in use. The block's pieces have a box of their own.
// The world boxes of the solid gimmicks in use, gathered once per update of the groups: every piece of every group
// tests them, and nothing moves a gimmick while the groups update (a scan of the whole pool per piece was a tenth of
// a frame full of debris).
struct SolidBox {
  int x0, y0, x1, y1;
};
std::vector<SolidBox> solid_boxes;

void gather_solid_boxes() {
  solid_boxes.clear();
  for (const StageObject& g : gimmicks) {
    if (g.in_use != 1 || g.solid == 0) continue;
    solid_boxes.push_back({g.x + g.box_x0, g.y + g.box_y0, g.x + g.box_x1, g.y + g.box_y1});
  }
}

bool piece_meets_block(int type, int px, int py) {
  // Both boxes reuse ParticleCell's w and h as right and bottom offsets from the piece's picture:
  // a non-block piece at (100, 200) tests x 118..141, y 224..242.
  constexpr ParticleCell block_piece_box{9, 6, 38, 25}, piece_box{18, 24, 41, 42};  // left, top, right, bottom
  const ParticleCell& b = type == debris_block ? block_piece_box : piece_box;
  const int x0 = px + b.x, y0 = py + b.y;
  const int x1 = px + b.w, y1 = py + b.h;
  for (const SolidBox& g : solid_boxes) {
    if (g.x0 < x1 && x0 < g.x1 && g.y0 < y1 && y0 < g.y1) return true;
  }
  return false;
}

void update_group(ParticleGroup& group) {
  const int n = piece_count(group.type);
  if (n == 0) return;
  // Position changes only when the toggle is 1, that is every second update, while the fade and
  // the bounce test run every update.
  group.move_toggle = 1 - group.move_toggle;
  const int picture = group_picture(group.type);
  const int mirrored = group.type != 0 && group.param != 0 ? 1 : 0;
  bool done = false;
  for (int k = 0; k < n; ++k) {
    SetBlendMode(blend_alpha, group.palpha[k]);
    const ParticleCell c = piece_cell(group.type, k);
    DrawGraphPart(group.px[k] - g_x, group.py[k] + g_y, c.x, c.y, c.w, c.h, picture, 1, mirrored);
    SetBlendMode(blend_none, 0);
    if (group.move_toggle == 1) {
      // The block's pieces add gravity before moving and drift sideways from the first step. The
      // others move first, so their first step goes straight up by rise, and sideways motion
      // starts once fall is nonzero. A non-block piece with rise 9 moves up 9, then 8, 7 and so on
      // until it falls.
      if (group.type == debris_block) {
        group.fall[k] += 1;
        group.py[k] = group.py[k] - group.rise[k] + group.fall[k];
        group.px[k] += group.pdx[k];
      } else {
        group.py[k] = group.py[k] - group.rise[k] + group.fall[k];
        if (group.fall[k] != 0) group.px[k] += group.pdx[k];
        group.fall[k] += 1;
      }
    }
    // A bounce zeroes fall so the piece climbs again. Non-block pieces also halve rise each time
    // (10, 5, 2, 1, 0), so they settle.
    if (bounces(group.type) && piece_meets_block(group.type, group.px[k], group.py[k])) {
      group.fall[k] = 0;
      if (group.type != debris_block) group.rise[k] /= 2;
    }
    // The block's pieces fade by 5 to nothing, the others by 4 to below 5.
    const bool block = group.type == debris_block;
    group.palpha[k] -= block ? 5 : 4;
    // One faded piece ends the whole group. All pieces start at alpha_opaque and fade alike, so
    // they reach the limit together.
    if (group.palpha[k] < (block ? 1 : 5)) done = true;
  }
  if (done) group.active = 0;
}

}  // namespace

void spawn_particle(int x, int y, int type) {
  for (Particle& p : particles) {
    if (p.active != 0) continue;
    p.active = 1;
    // A direction in thousandths of a turn, a size of 4..16 and a speed growing with the size.
    constexpr int turn_steps = 1000;
    constexpr float radians_per_step = 0.0062831803f;
    const float a = static_cast<float>(GetRandomUpTo(turn_steps)) * radians_per_step;
    p.dir_cos = std::cos(a);
    p.dir_sin = std::sin(a);
    constexpr float min_size = 4.0f, size_per_roll = 0.12f, speed_per_size = 0.1875f;
    // A roll of 100 gives size 16 and speed 16 * 0.1875 + 1 = 4, crossing the 80-pixel start
    // distance in 20 updates; a roll of 0 gives size 4 and speed 1.75.
    const float s = static_cast<float>(GetRandomUpTo(100)) * size_per_roll + min_size;
    p.size = s;
    p.speed = s * speed_per_size + 1.0f;
    p.dist = particle_start_distance;
    p.alpha = 0;
    p.x = x;
    p.y = y;
    p.type = type;
    return;
  }
}

void update_particles() {
  // Motes fade in while they travel and out once they arrive.
  constexpr int fade_in_step = 8, fade_out_step = 12;
  for (Particle& p : particles) {
    if (p.active != 1) continue;
    p.dist -= p.speed;
    if (p.dist > 0.0f) {
      // Alpha rises by 8 up to alpha_opaque while the mote travels. At the centre, dist is pinned
      // to 0 and alpha falls by 12; a mote freed this update is still drawn once.
      p.alpha = p.alpha + fade_in_step > alpha_opaque ? alpha_opaque : p.alpha + fade_in_step;
    } else {
      p.dist = 0.0f;
      p.alpha -= fade_out_step;
      if (p.alpha <= 0) p.active = 0;
    }
    SetBlendMode(blend_add, p.alpha);
    float cx = 0.0f, cy = 0.0f;
    int dx = 0, dy = 0;
    // Point motes gather at a fixed world point and are drawn tinted red, with brightness restored
    // afterwards. Hero motes gather at a screen point beside the hero, lower while crouching, so
    // they follow the hero as it moves.
    if (p.type == particle_at_point) {
      cx = static_cast<float>(p.x) + p.dir_cos * p.dist;
      cy = static_cast<float>(p.y) + p.dir_sin * p.dist;
      dx = -g_x;
      dy = g_y;
      SetBrightnessRGB(bright_full, 64, 64);
    } else {
      cx = static_cast<float>(mx + 30) + p.dir_cos * p.dist;
      cy = static_cast<float>(my + (crouching != 0 ? 75 : 50)) + p.dir_sin * p.dist;
    }
    DrawGraphStretched(static_cast<int>(cx - p.size) + dx, static_cast<int>(cy - p.size) + dy,
                       static_cast<int>(cx + p.size) + dx, static_cast<int>(cy + p.size) + dy,
                       gallery_pics[particle_picture], 0);
    if (p.type == particle_at_point) SetBrightnessRGB(bright_full, bright_full, bright_full);
    SetBlendMode(blend_none, 0);
  }
}

void spawn_particle_group(int type, int x, int y, int param) {
  for (ParticleGroup& group : particle_groups) {
    if (group.active != 0) continue;
    group.type = type;
    group.param = param;
    group.move_toggle = 0;
    group.active = 1;
    for (int k = 0; k < piece_count(type); ++k) {
      constexpr int stone_spacing = 50;
      group.px[k] = type == debris_stones ? x + stone_spacing * k : x;
      group.py[k] = y;
      group.palpha[k] = alpha_opaque;
      group.fall[k] = 0;
      if (type == debris_block) {
        group.rise[k] = GetRandomUpTo(3) + 5;
        const int amount = GetRandomUpTo(3);
        group.pdx[k] = GetRandomUpTo(1) == 0 ? -amount : amount;
      } else {
        group.rise[k] = GetRandomUpTo(5) + 7;
        // Stones scatter either way; other kinds fly left when param is 0 and right otherwise.
        group.pdx[k] = type == debris_stones ? GetRandomUpTo(7) - 3 : param == 0 ? -GetRandomUpTo(7) : GetRandomUpTo(7);
      }
    }
    return;
  }
}

void update_particle_groups() {
  // Gathered before any group moves, so every piece in this update tests the same boxes.
  gather_solid_boxes();
  for (ParticleGroup& group : particle_groups) {
    if (group.active == 1) update_group(group);
  }
}

void spawn_hit_spark(int x, int y) {
  HitSpark& spark = hit_sparks[0];
  if (spark.active != 0) return;
  spark.x = x + 10;
  spark.y = y;
  spark.active = 1;
  spark.age = 0;
}

void update_hit_sparks() {
  for (HitSpark& spark : hit_sparks) {
    if (spark.active == 0) continue;
    // Three pictures of three updates each.
    constexpr int frames_per_picture = 3, pictures = 3;
    spark.age += 1;
    if (spark.age >= frames_per_picture * pictures) spark.active = 0;
    // Ages 1..2 show the first picture, 3..5 the second and 6..8 the third. At 9 the spark is
    // freed but still drawn once with the last picture.
    const int frame = spark.age / frames_per_picture < pictures ? spark.age / frames_per_picture : pictures - 1;
    DrawGraphAt(spark.x - g_x, spark.y + g_y, effect_sheets[sheet_spark_1 + frame], 1);
  }
}
