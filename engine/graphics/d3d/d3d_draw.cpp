// Direct3D drawing: graphics held as textures drawn plain, stretched, rotated or onto four corners, and the filled
// box, line, box outline and oval, as pre-transformed vertices in the current device's batch; the draw target
// switch, the blend graphic and the clearing of a texture target; blend mode 3 in three passes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/window/message.h"
#include "engine/core/start_engine.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "engine/softrender/line.h"
#include "engine/softrender/oval.h"
#include "engine/softrender/fill_memimg_rect.h"

namespace d3d = platform::d3d;

namespace {

// Each graphic drawer calls StartGraphDraw to check the device and open the scene, sets render
// states through G_D3D_PrepareDrawState from its flags and the first tile, and then handles every
// tile in turn. For each tile it binds the texture with PrepareTile, places the four corners
// (origin added, usually with a half-pixel shift), clamps them when the graphic crosses the draw
// area, and appends six vertices to the device batch with WriteQuad. Boxes, lines and frames go
// through StartPrimitive and WritePlain with untextured vertices, while the oval flushes the batch
// and sends its points and spans straight to the device. g_blendScaleX and g_blendScaleY, set by
// G_D3D_SetBlendGraph, turn tile positions into blend-texture coordinates in TileCorner and
// ClampCorners, so the blend graphic must be set before the draws that use it. EndBlendMode3Pass
// restores the brightness and parameter that BeginBlendMode3Pass stored in g_mode3, so the two are
// called in that order.
float g_blendScaleX = 0.0f, g_blendScaleY = 0.0f;

// Offsets added to every vertex position by the drawers below; ClampCorners adds them to the draw
// area as well, so that its bounds and the corners are compared in the same space.
float OriginX() { return static_cast<float>(g_GraphDrawState.TargetOriginRect.left); }
float OriginY() { return static_cast<float>(g_GraphDrawState.TargetOriginRect.top); }

// Null when the tile's texture handle has no surface data; otherwise the surface pointer, cast to
// a texture and handed to G_D3D_SetTexture.
d3d::Texture* TextureOfTile(const Surface3DData* t) {
  const SurfaceData* s = GetSurfaceData(t->Texture);
  return s != nullptr ? static_cast<d3d::Texture*>(s->Surface) : nullptr;
}

// The common start of a graphic drawer: null (with *result set) when it ends there.
Direct3DDeviceRecord* StartGraphDraw(const GraphData* graph, const Surface3DData** first, int* result) {
  Direct3DDeviceRecord* r = CurrentD3DRecord();
  // Returns -1 when there is no Direct3D object or device, and 0 when drawing is suppressed, so
  // the caller reports success without drawing anything.
  if (g_D3D.object == nullptr || r == nullptr || r->device == nullptr) {
    *result = -1;
    return nullptr;
  }
  if (g_D3D.suppressed == 1) {
    *result = 0;
    return nullptr;
  }
  // The scene is begun only after these checks pass. The first tile found next is the one whose
  // surface flags G_D3D_PrepareDrawState reads for the whole graphic.
  G_D3D_BeginScene();
  *first = graph->TileCount > 0 ? GetSurface3DData(graph->Tiles[0]) : nullptr;
  if (*first == nullptr) {
    *result = -1;
    return nullptr;
  }
  return r;
}

// Binds the tile's texture and runs the stage set-up when something is pending. False when the vertex type is not
// a textured one.
bool PrepareTile(Direct3DDeviceRecord* r, const Surface3DData* tile) {
  G_D3D_SetTexture(g_D3D.currentDevice, TextureOfTile(tile));
  if (r->stageSetupPending != 0 || r->textureChangePending != 0) G_D3D_ApplyDrawStates(g_D3D.currentDevice);
  // Types 1 and 2 are the two layouts that WriteQuad can fill, with type 2 also carrying blend
  // coordinates. For any other type, callers return 0 and skip the remaining tiles.
  return r->vertexType == 1 || r->vertexType == 2;
}

// One quad corner: screen position x, y, texture coordinates u, v, and the blend-texture
// coordinates bu, bv, which only vertex type 2 stores.
struct Corner {
  float x, y, u, v, bu, bv;
};

// Writes a quad (corners TL, TR, BL, BR) as the triangle list TL, TR, BL, BR, BL, TR, or with each triangle's
// second and third vertex exchanged (TL, BL, TR, BR, TR, BL).
void WriteQuad(Direct3DDeviceRecord* r, const Corner c[4], std::uint32_t colour, bool exchanged = false) {
  static const int kOrder[2][6] = {{0, 1, 2, 3, 2, 1}, {0, 2, 1, 3, 1, 2}};
  const int* order = kOrder[exchanged ? 1 : 0];
  // Space for six vertices is reserved in the batch as a triangle list, and the record's primitive
  // type is set to match before the space is filled.
  std::uint8_t* out = ReserveBatch(r, d3d::kTriangleList, 6);
  r->primitiveType = d3d::kTriangleList;
  for (int i = 0; i < 6; ++i) {
    const Corner& k = c[order[i]];
    // The vertex layout follows the device's vertex type, and all six vertices share the same
    // colour.
    if (r->vertexType == 2) {
      auto* v = reinterpret_cast<D3DBlendVertex*>(out) + i;
      v->x = k.x, v->y = k.y, v->colour = colour, v->bu = k.bu, v->bv = k.bv, v->u = k.u, v->v = k.v;
    } else {
      auto* v = reinterpret_cast<D3DVertex*>(out) + i;
      v->x = k.x, v->y = k.y, v->colour = colour, v->u = k.u, v->v = k.v;
    }
  }
  // Commits the six vertices written into the reserved space.
  CommitBatch(r, 6);
}

// Clamps the corners to the float draw area (plus the origin), moving the texture coordinates with them.
void ClampCorners(Corner c[4], const Surface3DData* tile, float scaleX, float scaleY) {
  const SurfaceData* s = GetSurfaceData(tile->Texture);
  // When the texture has no surface data the size falls back to 1, so u and v then move by whole
  // pixel distances.
  const float tw = s != nullptr ? s->Width : 1.0f, th = s != nullptr ? s->Height : 1.0f;
  const float* a = g_GraphDrawState.DrawAreaF;
  // The corners already include the origin, so the origin is added to the float draw area's bounds
  // as well.
  const float left = a[0] + OriginX(), top = a[1] + OriginY(), right = a[2] + OriginX(), bottom = a[3] + OriginY();
  for (int i = 0; i < 4; ++i) {
    Corner& k = c[i];
    // Moving a corner d pixels on screen moves its texture coordinate by d / size / scale. For
    // example, a 256-wide texture drawn at scale 2 and clamped by 8 pixels shifts u by 8 / 256 / 2
    // = 1/64. The blend coordinate moves by d times the blend scale, divided by the draw scale.
    auto move = [&](float* pos, float edge, float* t, float size, float* bt, float bscale, float scale) {
      const float d = edge - *pos;
      *pos = edge;
      *t += d / size / scale;
      *bt += d * bscale / scale;
    };
    // Each axis is clamped on its own, so a corner past both the left and the top edge moves on
    // both.
    if (k.x < left) move(&k.x, left, &k.u, tw, &k.bu, g_blendScaleX, scaleX);
    if (k.x > right) move(&k.x, right, &k.u, tw, &k.bu, g_blendScaleX, scaleX);
    if (k.y < top) move(&k.y, top, &k.v, th, &k.bv, g_blendScaleY, scaleY);
    if (k.y > bottom) move(&k.y, bottom, &k.v, th, &k.bv, g_blendScaleY, scaleY);
  }
}

// Texture coordinates come from the tile's stored vertex. Blend coordinates come from the tile's
// own vertex position, not the screen position, times the blend graphic's reciprocal size: a
// vertex at x 64 with a 128-wide blend graphic gets bu 0.5.
Corner TileCorner(const Surface3DData* t, int i, float px, float py) {
  const D3DVertex& v = t->Vertices[i];
  return Corner{px, py, v.u, v.v, v.x * g_blendScaleX, v.y * g_blendScaleY};
}

// flushAfterEachDraw is set by G_D3D_SetDrawTarget for target -4, the primary surface; while it is
// set, every draw ends the scene as soon as it has been batched.
void EndIfFlushing() {
  if (g_D3D.flushAfterEachDraw == 1) G_D3D_EndScene();
}

// The draw colour with its colour channels multiplied by the given colour's.
std::uint32_t ModulatedColour(std::uint32_t colour) {
  // The colour value's red, green and blue as the screen's format gives them.
  int cr = 0, cg = 0, cb = 0;
  ColorValueToRGB(static_cast<int>(colour), &cr, &cg, &cb);
  const std::uint32_t d = D3DDrawColor();
  // Each channel of the draw colour is scaled by the given channel over 255; for example, draw red
  // 200 with given red 128 gives 200 * 128 / 255 = 100. Alpha is kept from the draw colour.
  const std::uint32_t r = ((d >> 16) & 0xFF) * static_cast<std::uint32_t>(cr) / 255;
  const std::uint32_t g = ((d >> 8) & 0xFF) * static_cast<std::uint32_t>(cg) / 255;
  const std::uint32_t b = (d & 0xFF) * static_cast<std::uint32_t>(cb) / 255;
  return (d & 0xFF000000) | (r << 16) | (g << 8) | b;
}

// Start of the primitive drawers: the scene, no texture, plain states.
Direct3DDeviceRecord* StartPrimitive() {
  // Unlike StartGraphDraw, this does not check the Direct3D object or suppression; every caller
  // checks both before calling it.
  Direct3DDeviceRecord* r = CurrentD3DRecord();
  if (r == nullptr || r->device == nullptr) return nullptr;
  G_D3D_BeginScene();
  G_D3D_SetTexture(g_D3D.currentDevice, nullptr);
  // Flags 0 with no tile give no colour key, alpha test or blend taken from a texture, flat
  // shading and no perspective, and turn the z test off. Modulation and diffuse alpha still follow
  // brightness and blend mode.
  G_D3D_PrepareDrawState(0, nullptr);
  if (r->stageSetupPending != 0 || r->textureChangePending != 0) G_D3D_ApplyDrawStates(g_D3D.currentDevice);
  return r;
}

// Copies ready-built untextured vertices straight into the batch; count is used both for the
// reservation and for the commit.
void WritePlain(Direct3DDeviceRecord* r, int primitive, const D3DPlainVertex* vertices, int count) {
  std::uint8_t* out = ReserveBatch(r, primitive, count);
  r->primitiveType = primitive;
  std::memcpy(out, vertices, static_cast<std::size_t>(count) * sizeof(D3DPlainVertex));
  CommitBatch(r, count);
}

}  // namespace

// Flag bits: 1 transparent, 4 apply the state's z settings, 8 Gouraud shading, 16 perspective
// correction, 32 force colour modulation, 64 force alpha from the diffuse colour. Bit 2 lets a
// transparent draw use the texture's own alpha test and channel even when DrawMode is 1.
void G_D3D_PrepareDrawState(int flags, const Surface3DData* tile) {
  const int device = g_D3D.currentDevice;
  const GraphDrawState& st = g_GraphDrawState;
  int colorKey = 0, alphaTest = 0, alphaBlend = 0;
  if (tile != nullptr && (flags & 1) != 0) {
    const SurfaceData* s = GetSurfaceData(tile->Texture);
    // Transparent drawing picks one of three modes. A texture with neither alpha test nor alpha
    // channel uses the colour key. With blend mode 0 and either flag 2 or DrawMode not 1, it uses
    // the texture's own flags, both 0 if surface data is missing. Otherwise alpha blending is
    // forced on.
    if (s != nullptr && s->Flags.AlphaTestFlag == 0 && s->Flags.AlphaChFlag == 0) {
      colorKey = 1;
    } else if (st.BlendMode == 0 && ((flags & 2) != 0 || st.DrawMode != 1)) {
      alphaTest = s != nullptr ? s->Flags.AlphaTestFlag : 0;
      alphaBlend = s != nullptr ? s->Flags.AlphaChFlag : 0;
    } else {
      alphaBlend = 1;
    }
  }
  // Modulation is on whenever the low 24 bits of brightness are not all set; for example, a
  // brightness whose colour bits are 0x808080 turns it on. Flag 32 forces it.
  const int modulate = ((flags & 32) != 0 || (st.Brightness & 0xFFFFFF) != 0xFFFFFF) ? 1 : 0;
  // Any blend mode other than 0 takes alpha from the diffuse colour; flag 64 forces it with blend
  // mode 0 too.
  const int alphaFromDiffuse = ((flags & 64) != 0 || st.BlendMode != 0) ? 1 : 0;
  G_D3D_SetTexturePerspective(device, (flags & 16) != 0 ? 1 : 0);
  G_D3D_SetDiffuseColorFlag(device, modulate);
  G_D3D_SetDiffuseAlphaFlag(device, alphaFromDiffuse);
  if (tile != nullptr) G_D3D_SetTexture(device, TextureOfTile(tile));
  G_D3D_SetShadeMode(device, (flags & 8) != 0 ? d3d::kShadeGouraud : d3d::kShadeFlat);
  G_D3D_SetBlendMode(device, st.BlendMode, alphaBlend, alphaTest);
  Direct3DDeviceRecord* r = D3DRecord(device);
  if (r != nullptr && (r->stageSetupPending != 0 || r->textureChangePending != 0)) G_D3D_ApplyDrawStates(device);
  G_D3D_SetColorKeyEnable(device, colorKey);
  // Without flag 4, the z test is turned off only when the record reports it on, and z write is
  // left untouched.
  if ((flags & 4) != 0) {
    G_D3D_SetZEnable(device, st.ZBufferEnable);
    G_D3D_SetZWriteEnable(device, st.ZWriteEnable);
  } else if (r != nullptr && r->zEnable != 0) {
    G_D3D_SetZEnable(device, 0);
  }
}

int G_D3D_DrawGraphAt(float x, float y, const GraphData* graph, int transparent, int integerFlag) {
  const Surface3DData* first = nullptr;
  int result = 0;
  Direct3DDeviceRecord* r = StartGraphDraw(graph, &first, &result);
  if (r == nullptr) return result;
  const RECT& area = g_GraphDrawState.DrawArea;
  // Rejection and the inside test truncate the float position and compare it with the integer draw
  // area; for example, x 99.7 with width 10 is treated as covering 99 to 109.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const int w = graph->Width, h = graph->Height;
  // A graphic entirely outside the draw area returns 0 without drawing.
  if (ix >= area.right || iy >= area.bottom || ix + w <= area.left || iy + h <= area.top) return 0;
  // When the graphic lies wholly inside the area, the per-tile corner clamping is skipped.
  const bool inside = ix >= area.left && iy >= area.top && ix + w <= area.right && iy + h <= area.bottom;
  G_D3D_PrepareDrawState(transparent | (integerFlag << 1), first);
  // The half-pixel shift aligns texel centres with pixel centres for the pre-transformed vertices.
  const float X = x - 0.5f + OriginX(), Y = y - 0.5f + OriginY();
  const std::uint32_t colour = D3DDrawColor();
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    // A missing tile returns -1, but tiles before it are already in the batch.
    if (t == nullptr) return -1;
    if (!PrepareTile(r, t)) return 0;
    Corner c[4];
    // Each corner is the tile's own offset within the graphic, added to the shifted position.
    for (int k = 0; k < 4; ++k) c[k] = TileCorner(t, k, X + t->Vertices[k].x, Y + t->Vertices[k].y);
    if (!inside) ClampCorners(c, t, 1.0f, 1.0f);
    WriteQuad(r, c, colour);
  }
  EndIfFlushing();
  return 0;
}

int G_D3D_DrawGraphStretched(float x1, float y1, float x2, float y2, const GraphData* graph, int transparent,
                             int integerFlag) {
  // A zero width or height after truncation returns -1 before any device check; for example, x1
  // 3.2 and x2 3.9 both truncate to 3.
  if (static_cast<int>(x1) == static_cast<int>(x2) || static_cast<int>(y1) == static_cast<int>(y2)) return -1;
  const Surface3DData* first = nullptr;
  int result = 0;
  Direct3DDeviceRecord* r = StartGraphDraw(graph, &first, &result);
  if (r == nullptr) return result;
  const RECT& area = g_GraphDrawState.DrawArea;
  // Bounds use min and max, so reversed corners are accepted; the negative scale below then
  // mirrors the graphic.
  const int l = static_cast<int>(std::min(x1, x2)), rr = static_cast<int>(std::max(x1, x2));
  const int t0 = static_cast<int>(std::min(y1, y2)), b = static_cast<int>(std::max(y1, y2));
  if (l >= area.right || t0 >= area.bottom || rr <= area.left || b <= area.top) return 0;
  const bool inside = l >= area.left && t0 >= area.top && rr <= area.right && b <= area.bottom;
  // The integer bit is passed only when integerFlag is 1 and DrawMode is not 1.
  const int flags = transparent | ((integerFlag == 1 && g_GraphDrawState.DrawMode != 1) ? 2 : 0);
  G_D3D_PrepareDrawState(flags, first);
  // Scale per axis. Stretching a 64-wide graphic from 10 to 138 gives sx 2, so a tile corner at x
  // 32 lands at 10 - 0.5 + 64 = 73.5, plus the origin.
  const float sx = (x2 - x1) / static_cast<float>(graph->Width), sy = (y2 - y1) / static_cast<float>(graph->Height);
  const float X = x1 - 0.5f + OriginX(), Y = y1 - 0.5f + OriginY();
  const std::uint32_t colour = D3DDrawColor();
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    if (!PrepareTile(r, t)) return 0;
    Corner c[4];
    for (int k = 0; k < 4; ++k) c[k] = TileCorner(t, k, X + t->Vertices[k].x * sx, Y + t->Vertices[k].y * sy);
    // Clamping divides the texture shift by the scale so that it stays in texture space.
    if (!inside) ClampCorners(c, t, sx, sy);
    WriteQuad(r, c, colour);
  }
  EndIfFlushing();
  return 0;
}

int G_D3D_DrawGraphRotated(float x, float y, double scale, double angle, const GraphData* graph, int transparent,
                           int mirror) {
  // Scale 0 returns -1 before any device check.
  if (scale == 0.0) return -1;
  const Surface3DData* first = nullptr;
  int result = 0;
  Direct3DDeviceRecord* r = StartGraphDraw(graph, &first, &result);
  if (r == nullptr) return result;
  // The origin is folded into the centre here, so every corner computed below already includes it.
  x += OriginX();
  y += OriginY();
  // With angle 0, the sine and cosine are not computed and the rotation reduces to a plain offset.
  const bool rotate = angle != 0.0;
  const float sn = rotate ? static_cast<float>(std::sin(angle)) : 0.0f;
  const float cs = rotate ? static_cast<float>(std::cos(angle)) : 1.0f;
  const int w = graph->Width, h = graph->Height;
  float cx = 0, cy = 0;
  const bool evenW = w % 2 == 0, evenH = h % 2 == 0;
  // The pivot and the half-pixel shift depend on scale and size parity. At scale 1, even sizes use
  // the centre w/2 with the -0.5 shift, and odd sizes use w*0.5 without it (w 5 gives 2.5). Mixed
  // parity takes 0.5 off the even axis instead of shifting, so w 4 gives 1.5. Any other scale uses
  // w*0.5 with the shift.
  if (scale == 1.0 && evenW && evenH) {
    cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
    x -= 0.5f, y -= 0.5f;
  } else if (scale == 1.0 && !evenW && !evenH) {
    cx = w * 0.5f, cy = h * 0.5f;
  } else if (scale == 1.0) {
    cx = w * 0.5f - (evenW ? 0.5f : 0.0f);
    cy = h * 0.5f - (evenH ? 0.5f : 0.0f);
  } else {
    cx = w * 0.5f, cy = h * 0.5f;
    x -= 0.5f, y -= 0.5f;
  }
  G_D3D_PrepareDrawState(transparent, first);
  // Mirror 1 negates only the horizontal scale, flipping the graphic about the pivot before
  // rotation.
  const float hs = static_cast<float>(mirror == 1 ? -scale : scale), vs = static_cast<float>(scale);
  // For a single tile at a scale other than 1, or with both sizes odd, the bottom corners are the
  // top corners reflected through the centre. This makes the quad exactly point-symmetric about
  // the centre.
  const bool reflect = graph->TileCount == 1 && (scale != 1.0 || (!evenW && !evenH));
  const std::uint32_t colour = D3DDrawColor();
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    if (!PrepareTile(r, t)) return 0;
    Corner c[4];
    auto place = [&](int k) {
      // Each corner is offset from the pivot, scaled, rotated by (x cos - y sin, x sin + y cos)
      // and added to the centre; this drawer does no clamping to the draw area.
      const float dx = (t->Vertices[k].x - cx) * hs, dy = (t->Vertices[k].y - cy) * vs;
      const float px = rotate ? x + dx * cs - dy * sn : x + dx;
      const float py = rotate ? y + dx * sn + dy * cs : y + dy;
      c[k] = TileCorner(t, k, px, py);
    };
    place(0);
    place(1);
    if (reflect) {
      c[3] = TileCorner(t, 3, 2 * x - c[0].x, 2 * y - c[0].y);
      c[2] = TileCorner(t, 2, 2 * x - c[1].x, 2 * y - c[1].y);
    } else {
      place(2);
      place(3);
    }
    WriteQuad(r, c, colour);
  }
  EndIfFlushing();
  return 0;
}

namespace {

// Draws one tile onto four screen corners: as two triangles when the corners form a parallelogram
// to within a pixel, otherwise as an interpolated grid that follows the shape.
void G_D3D_DrawQuadTile(Direct3DDeviceRecord* r, const float tl[2], const float tr[2], const float bl[2],
                        const float br[2], const Surface3DData* t) {
  if (!PrepareTile(r, t)) return;
  const std::uint32_t colour = D3DDrawColor();
  // Opposite edges must agree within one pixel on both axes; for example, TL (0,0), TR (100,0), BL
  // (0,50), BR (100,50) passes with every difference 0.
  const bool parallelogram =
      std::fabs((tr[0] - tl[0]) - (br[0] - bl[0])) < 1 && std::fabs((tr[1] - tl[1]) - (br[1] - bl[1])) < 1 &&
      std::fabs((bl[0] - tl[0]) - (br[0] - tr[0])) < 1 && std::fabs((bl[1] - tl[1]) - (br[1] - tr[1])) < 1;
  if (parallelogram) {
    Corner c[4] = {TileCorner(t, 0, tl[0], tl[1]), TileCorner(t, 1, tr[0], tr[1]), TileCorner(t, 2, bl[0], bl[1]),
                   TileCorner(t, 3, br[0], br[1])};
    // Both triangles turn the other way round when both cross products are not positive: their second and third
    // vertices are exchanged.
    const float cross1 = (bl[0] - tl[0]) * (tr[1] - tl[1]) - (bl[1] - tl[1]) * (tr[0] - tl[0]);
    const float cross2 = (tr[0] - br[0]) * (bl[1] - br[1]) - (tr[1] - br[1]) * (bl[0] - br[0]);
    WriteQuad(r, c, colour, cross1 <= 0 && cross2 <= 0);
    return;
  }
  // An 8 x 8 grid of vertices spread over the quad, drawn at once.
  D3DVertex grid[64];
  // Texture coordinates are interpolated between the tile's first and last stored vertices,
  // spanning the rectangle between TL's and BR's u, v.
  const D3DVertex& a = t->Vertices[0];
  const D3DVertex& d = t->Vertices[3];
  for (int row = 0; row < 8; ++row) {
    // The row fraction f steps 0, 1/7, and so on up to 1, down the left and right edges. The
    // column fraction g steps across each row, so row 7, column 0 lands exactly on BL.
    const float f = row / 7.0f;
    const float lx = tl[0] + f * (bl[0] - tl[0]), ly = tl[1] + f * (bl[1] - tl[1]);
    const float rx = tr[0] + f * (br[0] - tr[0]), ry = tr[1] + f * (br[1] - tr[1]);
    for (int col = 0; col < 8; ++col) {
      const float g = col / 7.0f;
      grid[row * 8 + col] = D3DVertex{lx + g * (rx - lx),    ly + g * (ry - ly),   0.0f, 1.0f, colour,
                                      a.u + g * (d.u - a.u), a.v + f * (d.v - a.v)};
    }
  }
  // The 64 vertices go to G_D3D_DrawGridStrips with both dimensions set to 8; unlike the
  // parallelogram path, nothing is written to the batch here.
  G_D3D_DrawGridStrips(g_D3D.currentDevice, 8, grid, 8);
}

}  // namespace

int G_D3D_DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                         const GraphData* graph, int transparent) {
  // With a blend graphic set, the float corners are truncated to integers and handed to
  // G_D3D_DrawGraphQuad.
  if (g_GraphDrawState.BlendGraph != -1) {
    return G_D3D_DrawGraphQuad(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2),
                               static_cast<int>(x3), static_cast<int>(y3), static_cast<int>(x4), static_cast<int>(y4),
                               graph, transparent);
  }
  const Surface3DData* first = nullptr;
  int result = 0;
  Direct3DDeviceRecord* r = StartGraphDraw(graph, &first, &result);
  if (r == nullptr) return result;
  // Only the first tile's flags choose the states, and no half-pixel shift is applied, unlike in
  // the integer quad.
  G_D3D_PrepareDrawState(transparent, first);
  const float ox = OriginX(), oy = OriginY();
  const float c1[2] = {x1 + ox, y1 + oy}, c2[2] = {x2 + ox, y2 + oy}, c3[2] = {x3 + ox, y3 + oy},
              c4[2] = {x4 + ox, y4 + oy};
  if (graph->TileCount == 1) {
    G_D3D_DrawQuadTile(r, c1, c2, c3, c4, first);
  } else {
    const float w = static_cast<float>(graph->Width), h = static_cast<float>(graph->Height);
    for (int i = 0; i < graph->TileCount; ++i) {
      const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
      if (t == nullptr) return -1;
      float p[4][2];
      for (int k = 0; k < 4; ++k) {
        // For several tiles, each tile corner's place in the graphic, as fractions s across and tt
        // down, is mapped bilinearly onto the quad. For example, a corner at (w/2, h) lands midway
        // between the third and fourth corners.
        const float tt = t->Vertices[k].y / h, s = t->Vertices[k].x / w;
        const float lx = c1[0] + tt * (c3[0] - c1[0]), ly = c1[1] + tt * (c3[1] - c1[1]);
        const float rx = c2[0] + tt * (c4[0] - c2[0]), ry = c2[1] + tt * (c4[1] - c2[1]);
        p[k][0] = lx + s * (rx - lx);
        p[k][1] = ly + s * (ry - ly);
      }
      // Every tile runs its own parallelogram test, so some tiles may take the grid path while
      // others do not.
      G_D3D_DrawQuadTile(r, p[0], p[1], p[2], p[3], t);
    }
  }
  EndIfFlushing();
  return 0;
}

int G_D3D_DrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, const GraphData* graph,
                        int transparent) {
  // An axis-aligned rectangle, with matching left xs, right xs, tops and bottoms, becomes a
  // stretched draw from corner 1 to corner 4 with integer flag 1.
  if (x1 == x3 && x2 == x4 && y1 == y2 && y3 == y4) {
    return G_D3D_DrawGraphStretched(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x4),
                                    static_cast<float>(y4), graph, transparent, 1);
  }
  // Without a blend graphic and with fourCornerWord 0, the float path is used instead.
  if (g_GraphDrawState.BlendGraph == -1 && g_D3D.fourCornerWord == 0) {
    return G_D3D_DrawGraphQuadF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                                static_cast<float>(x4), static_cast<float>(y4), graph, transparent);
  }
  const Surface3DData* first = nullptr;
  int result = 0;
  Direct3DDeviceRecord* r = StartGraphDraw(graph, &first, &result);
  if (r == nullptr) return result;
  // The integer bit is always set here.
  G_D3D_PrepareDrawState(transparent | 2, first);
  const float w = static_cast<float>(graph->Width), h = static_cast<float>(graph->Height);
  const float ox = OriginX() - 0.5f, oy = OriginY() - 0.5f;
  // Corners 1 and 4, with the origin and the -0.5 shift, are the two anchors.
  const float c1x = x1 + ox, c1y = y1 + oy, c4x = x4 + ox, c4y = y4 + oy;
  const std::uint32_t colour = D3DDrawColor();
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    if (!PrepareTile(r, t)) return 0;
    Corner c[4];
    for (int k = 0; k < 4; ++k) {
      const float px = t->Vertices[k].x, py = t->Vertices[k].y;
      float X = 0, Y = 0;
      // CornerFlags picks the anchor. A nonzero flag measures from corner 1 toward corners 2 and
      // 3, while zero measures back from corner 4 from the graphic's far edges. With a 100x50
      // graphic, point (100, 0) reaches corner 2 both ways: from corner 1 by the full width, and
      // from corner 4 with bx 0 and by 50.
      if (t->CornerFlags[k] != 0) {
        X = c1x + px * (x2 - x1) / w + py * (x3 - x1) / h;
        Y = c1y + px * (y2 - y1) / w + py * (y3 - y1) / h;
      } else {
        const float bx = w - px, by = h - py;
        X = c4x + bx * (x3 - x4) / w + by * (x2 - x4) / h;
        Y = c4y + bx * (y3 - y4) / w + by * (y2 - y4) / h;
      }
      c[k] = TileCorner(t, k, X, Y);
    }
    // No clamping is done; the quad is written as placed.
    WriteQuad(r, c, colour);
  }
  EndIfFlushing();
  return 0;
}

int G_D3D_DrawFilledBox(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (g_D3D.object == nullptr) return -1;
  // Suppressed drawing, set for a 2D target outside display memory, goes to the software filler.
  if (g_D3D.suppressed == 1) return DrawFilledBoxSoft(x1, y1, x2, y2, colour);
  // The corners are ordered and the box is clipped to the integer draw area. Right and bottom act
  // as exclusive edges, so a box from (10,10) to (10,20) draws nothing.
  RECT box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  ClipRect(&box, &g_GraphDrawState.DrawArea);
  if (box.right <= box.left || box.bottom <= box.top) return 0;
  Direct3DDeviceRecord* r = StartPrimitive();
  if (r == nullptr) return -1;
  const float ox = OriginX(), oy = OriginY();
  const float l = box.left + ox, t = box.top + oy, rr = box.right + ox, b = box.bottom + oy;
  const std::uint32_t c = ModulatedColour(colour);
  // The two triangles follow WriteQuad's default order and sit on exact pixel edges, without the
  // half-pixel shift.
  const D3DPlainVertex v[6] = {{l, t, 0, 1, c},  {rr, t, 0, 1, c}, {l, b, 0, 1, c},
                               {rr, b, 0, 1, c}, {l, b, 0, 1, c},  {rr, t, 0, 1, c}};
  WritePlain(r, d3d::kTriangleList, v, 6);
  EndIfFlushing();
  return 0;
}

int G_D3D_DrawLineSegment(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (g_D3D.object == nullptr) return -1;
  if (g_D3D.suppressed == 1) return DrawLineSoft(x1, y1, x2, y2, colour);
  // A zero-length line draws nothing.
  if (x1 == x2 && y1 == y2) return 0;
  Direct3DDeviceRecord* r = StartPrimitive();
  if (r == nullptr) return -1;
  const float ox = OriginX(), oy = OriginY();
  float ex = static_cast<float>(x2), ey = static_cast<float>(y2);
  // Vertical and horizontal lines have their end pulled back 0.1 toward the start; for example,
  // (5,5)-(5,15) ends at y 14.9.
  if (x1 == x2) ey += y2 > y1 ? -0.1f : 0.1f;
  if (y1 == y2) ex += x2 > x1 ? -0.1f : 0.1f;
  const std::uint32_t c = ModulatedColour(colour);
  const D3DPlainVertex v[2] = {{x1 + ox, y1 + oy, 0, 1, c}, {ex + ox, ey + oy, 0, 1, c}};
  WritePlain(r, d3d::kLineList, v, 2);
  EndIfFlushing();
  return 0;
}

int G_D3D_DrawBoxFrame(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (g_D3D.object == nullptr) return -1;
  if (g_D3D.suppressed == 1) return DrawBoxFrameSoft(x1, y1, x2, y2, colour);
  if (x1 > x2 || y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  Direct3DDeviceRecord* r = StartPrimitive();
  if (r == nullptr) return -1;
  // R and B are the last column and row inside the box; for example, (0,0)-(10,10) gives R 9 and B
  // 9 before the origin.
  const float L = x1 + OriginX(), T = y1 + OriginY(), R = x2 + OriginX() - 1, B = y2 + OriginY() - 1;
  const std::uint32_t c = ModulatedColour(colour);
  // Four separate segments: the top runs from L to R - 0.1, the right from T to B - 0.1, the
  // bottom from L to R + 0.9, and the left from T + 1 to B - 0.1.
  const D3DPlainVertex v[8] = {{L, T, 0, 1, c}, {R - 0.1f, T, 0, 1, c}, {R, T, 0, 1, c},     {R, B - 0.1f, 0, 1, c},
                               {L, B, 0, 1, c}, {R + 0.9f, B, 0, 1, c}, {L, T + 1, 0, 1, c}, {L, B - 0.1f, 0, 1, c}};
  WritePlain(r, d3d::kLineList, v, 8);
  EndIfFlushing();
  return 0;
}

namespace {

// The oval's points (outline) or spans (fill), drawn at once outside the batch.
class OvalPlotter {
 public:
  // The bounds are inclusive pixel limits, already in target coordinates.
  OvalPlotter(Direct3DDeviceRecord* r, std::uint32_t colour, int left, int top, int right, int bottom)
      : r_(r), colour_(colour), left_(left), top_(top), right_(right), bottom_(bottom) {}
  void Point(int x, int y) {
    // Points outside the bounds are dropped, and every 40 accepted points are sent to the device
    // together.
    if (x < left_ || x > right_ || y < top_ || y > bottom_) return;
    points_[count_++] = D3DPlainVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, colour_};
    if (count_ == kPoints) Flush();
  }
  // A span of row y from x1 to x2, once per row.
  void Span(int x1, int x2, int y, std::vector<std::uint8_t>* marks) {
    // Rows outside the bounds, and spans lying wholly left or right of them, are ignored.
    if (y < top_ || y > bottom_ || x2 < left_ || x1 > right_) return;
    // marks holds one byte per row, counted from the top bound. The first span to reach a row is
    // kept and later spans on that row are dropped.
    auto& mark = (*marks)[static_cast<std::size_t>(y - top_)];
    if (mark != 0) return;
    mark = 1;
    // The span is clipped to the bounds, and its right end is one past the last pixel; for
    // example, a span from 3 to 7 becomes a line from 3 to 8.
    const float l = static_cast<float>(std::max(x1, left_)), rr = static_cast<float>(std::min(x2, right_) + 1);
    spans_.push_back(D3DPlainVertex{l, static_cast<float>(y), 0.0f, 1.0f, colour_});
    spans_.push_back(D3DPlainVertex{rr, static_cast<float>(y), 0.0f, 1.0f, colour_});
  }
  void Flush() {
    // Draws straight on the device, outside the batch, which is why G_D3D_DrawCircle flushes the
    // batch before plotting.
    if (count_ > 0) r_->device->DrawPrimitive(d3d::kPointList, 0x44, points_, count_, 0);
    count_ = 0;
    if (!spans_.empty())
      r_->device->DrawPrimitive(d3d::kLineList, 0x44, spans_.data(), static_cast<int>(spans_.size()), 0);
    spans_.clear();
  }

 private:
  // Points are buffered in groups of this size, while spans grow without limit until Flush.
  static constexpr int kPoints = 40;
  Direct3DDeviceRecord* r_;
  std::uint32_t colour_;
  int left_, top_, right_, bottom_;
  D3DPlainVertex points_[kPoints];
  int count_ = 0;
  std::vector<D3DPlainVertex> spans_;
};

// The integer walk over one quadrant: calls visit(x, y) where the outline plots its four symmetric points (for the
// fill: where a step advanced y), and returns the last (x, y).
template <typename Visit>
void WalkOval(int rx, int ry, bool fill, Visit visit, int* lastX, int* lastY) {
  // An integer-only walk from (rx, 0) toward (0, ry). d1 and d2 decide each step, and a
  // accumulates the smaller radius against k to decide when the longer-axis coordinate moves. rx
  // and ry must be positive, which G_D3D_DrawCircle ensures.
  int x = rx, y = 0, a = 0, d1 = -2 * rx, d2 = -4 * rx + 3;
  bool flag = false;
  // Tall ovals (rx < ry) and the rest take separate branches. Each picks a starting step from d1
  // and d2, then loops while x is above 0.
  if (rx < ry) {
    // Example: rx 4 and ry 8 give k 16, so a grows by 4 on each such step and x moves once a
    // reaches 16.
    const int k = ry * ry / rx;
    if (d1 + 3 < 0) {
      d1 += 9, d2 = -4 * rx + 7, y = 1, flag = true;
    } else if (d2 < 0) {
      flag = true, a = rx;
      if (k <= rx) x = rx - 1, a = rx - k;
      d1 += 9 - 4 * x, d2 += 6 - 4 * x, y = 1;
    } else {
      a = rx, flag = k <= rx;
      if (flag) x = rx - 1, a = rx - k;
      d1 += 3 - 4 * x, d2 += 2 - 4 * x;
    }
    while (x > 0) {
      if (flag) visit(x, y);
      if (d1 < 0) {
        y += 1, d1 += 2 + 4 * y, d2 += 4 * y, flag = true;
      } else if (d2 < 0) {
        a += rx, flag = true;
        if (a >= k) x -= 1, a -= k;
        y += 1, d1 += 2 + 4 * (y - x), d2 += 2 + 4 * (y - x);
      } else {
        a += rx;
        const bool step = a >= k;
        if (step) x -= 1, a -= k;
        d1 -= 4 * x, d2 += 2 - 4 * x;
        // In the fill walk, steps that only move x clear flag, so each row gets a single span.
        flag = fill ? false : step;
      }
    }
  } else {
    // Integer division here too; for example, rx 8 and ry 4 give k 16.
    const int k = rx * rx / ry;
    if (d1 + 3 < 0) {
      a = ry;
      const int s = k <= ry ? 1 : 0;
      if (s == 1) a = ry - k;
      y = s, d1 += 5 + 4 * s, d2 += 4 * s, flag = s == 1;
    } else {
      x = rx - 1;
      if (d2 < 0) {
        a = ry;
        const int s = k <= ry ? 1 : 0;
        if (s == 1) a = ry - k;
        y = s, d1 += 5 + 4 * (s - x), d2 = -4 * rx + 5 + 4 * (s - x);
      } else {
        d1 += 3 - 4 * x, d2 += 2 - 4 * x;
      }
      flag = true;
    }
    while (x > 0) {
      if (flag) visit(x, y);
      if (d1 < 0) {
        a += ry, flag = a >= k;
        if (flag) y += 1, a -= k;
        d1 += 2 + 4 * y, d2 += 4 * y;
      } else {
        x -= 1;
        bool advanced = false;
        if (d2 < 0) {
          a += ry;
          if (a >= k) y += 1, a -= k, advanced = true;
          d1 += 2 + 4 * (y - x), d2 += 2 + 4 * (y - x);
        } else {
          d1 -= 4 * x, d2 += 2 - 4 * x;
        }
        // The fill visits only after y advanced, while the outline visits after every x step.
        flag = fill ? advanced : true;
      }
    }
  }
  // The fill's last pending row is visited after the loop.
  if (fill && flag) visit(x, y);
  *lastX = x;
  *lastY = y;
}

}  // namespace

int G_D3D_DrawCircle(int x, int y, int rx, int ry, std::uint32_t colour, int fill) {
  // Both batch flushes happen before any plotting, so earlier batched draws reach the device ahead
  // of the oval's direct calls.
  G_D3D_FlushVertexBatch();
  if (g_D3D.object == nullptr) return -1;
  // Zero radii return -1; negative radii are made positive below.
  if (rx == 0 || ry == 0) return -1;
  if (g_D3D.suppressed == 1) return DrawOvalSoft(x, y, rx, ry, colour, fill);
  Direct3DDeviceRecord* r = StartPrimitive();
  if (r == nullptr) return -1;
  G_D3D_FlushDeviceBatch(g_D3D.currentDevice);
  rx = std::abs(rx);
  ry = std::abs(ry);
  // The origin is truncated to integers because the walk works in whole pixels.
  const int ox = static_cast<int>(OriginX()), oy = static_cast<int>(OriginY());
  const int cx = x + ox, cy = y + oy;
  const RECT& area = g_GraphDrawState.DrawArea;
  // The fill reaches the draw area's last column, as the outline does.
  OvalPlotter plot(r, ModulatedColour(colour), area.left + ox, area.top + oy, area.right - 1 + ox,
                   area.bottom - 1 + oy);
  int lastX = 0, lastY = 0;
  // The outline plots the two ends of the horizontal axis, then four mirrored points for each
  // visit.
  if (fill == 0) {
    plot.Point(cx - rx, cy);
    plot.Point(cx + rx, cy);
    WalkOval(
        rx, ry, false,
        [&](int px, int py) {
          plot.Point(cx - px, cy + py);
          plot.Point(cx + px, cy + py);
          plot.Point(cx - px, cy - py);
          plot.Point(cx + px, cy - py);
        },
        &lastX, &lastY);
    // The walk ends at x 0, so these two are the top and bottom points at cy ∓ lastY.
    plot.Point(cx + lastX, cy - lastY);
    plot.Point(cx - lastX, cy + lastY);
  } else {
    // There is one mark per draw-area row, with at least one. The centre row is spanned first,
    // across the full width 2 * rx.
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::max(area.bottom - area.top, 1)), 0);
    plot.Span(cx - rx, cx + rx, cy, &marks);
    WalkOval(
        rx, ry, true,
        [&](int px, int py) {
          // Each visit spans the matching rows below and above the centre.
          plot.Span(cx - px, cx + px, cy + py, &marks);
          plot.Span(cx - px, cx + px, cy - py, &marks);
        },
        &lastX, &lastY);
  }
  // Sends the remaining points and all the spans.
  plot.Flush();
  EndIfFlushing();
  return 0;
}

namespace {

// The display surface holding a 2D graphic's first tile when it lives in display memory, else null.
platform::dd::Surface* DisplayMemoryPlaneOf(const GraphData* g) {
  const Surface2D* tile = g->TileCount > 0 ? GetSurface2D(g->Tiles[0]) : nullptr;
  const SurfaceData* s = tile != nullptr ? GetSurfaceData(tile->SurfaceDataHandle) : nullptr;
  if (s == nullptr || s->Flags.Texture != 0 || s->Surface == nullptr || s->Flags.SystemMemory != 0) return nullptr;
  return static_cast<platform::dd::Surface*>(s->Surface);
}

}  // namespace

// Target -4 draws to the primary surface and ends the scene after each draw, and -2 draws to the
// back surface. Any other value is a graphic handle. A multi-tile graphic returns 0 with the
// render target left cleared.
int G_D3D_SetDrawTarget(int target) {
  Direct3DDeviceRecord* r = CurrentD3DRecord();
  if (g_D3D.object == nullptr || r == nullptr) return 0;
  const int device = g_D3D.currentDevice;
  // The scene is ended and the target and texture are cleared before the new target is chosen.
  G_D3D_EndScene();
  G_D3D_SetRenderTarget(device, d3d::RenderTarget{});
  G_D3D_SetTexture(device, nullptr);
  if (target == -4) {
    G_D3D_SetRenderTarget(device, d3d::RenderTarget{GetPrimarySurface(), nullptr});
    g_D3D.flushAfterEachDraw = 1;
    g_D3D.suppressed = 0;
    return 0;
  }
  if (target == -2) {
    G_D3D_SetRenderTarget(device, d3d::RenderTarget{GetBackSurface(), nullptr});
    g_D3D.flushAfterEachDraw = 0;
    g_D3D.suppressed = 0;
    return 0;
  }
  const GraphData* g = GetGraphData(target);
  if (g == nullptr) return -1;
  if (g->TileCount > 1) return 0;
  if (g->Flags.Texture != 0) {
    const Surface3DData* t = g->TileCount > 0 ? GetSurface3DData(g->Tiles[0]) : nullptr;
    const SurfaceData* s = t != nullptr ? GetSurfaceData(t->Texture) : nullptr;
    // A texture graphic can only be a target when its surface data has DrawValid set.
    if (s == nullptr || s->Flags.DrawValid == 0) return -1;
    G_D3D_SetRenderTarget(device, d3d::RenderTarget{nullptr, static_cast<d3d::Texture*>(s->Surface)});
    g_D3D.flushAfterEachDraw = 0;
    g_D3D.suppressed = 0;
    return 0;
  }
  // A 2D graphic: the device draws into its display surface when that lives in display memory; into a system-memory
  // surface or a memory image the software renderer draws instead.
  platform::dd::Surface* plane = DisplayMemoryPlaneOf(g);
  if (plane == nullptr) {
    // While suppressed, box, line, frame and oval calls go to the software drawers, and graphic
    // draws return 0 without drawing.
    g_D3D.suppressed = 1;
    return -1;
  }
  G_D3D_SetRenderTarget(device, d3d::RenderTarget{plane, nullptr});
  g_D3D.flushAfterEachDraw = 0;
  g_D3D.suppressed = 0;
  return 0;
}

// Maps a target value to a render target without changing any state. It returns an empty target
// for unknown handles, texture graphics without exactly one tile, and textures not valid for
// drawing. A 2D graphic outside display memory gets a null surface.
d3d::RenderTarget G_D3D_DrawTargetOf(int target) {
  if (target == -4) return d3d::RenderTarget{GetPrimarySurface(), nullptr};
  if (target == -2) return d3d::RenderTarget{GetBackSurface(), nullptr};
  const GraphData* g = GetGraphData(target);
  if (g != nullptr && g->Flags.Texture == 0) return d3d::RenderTarget{DisplayMemoryPlaneOf(g), nullptr};
  if (g == nullptr || g->TileCount != 1) return d3d::RenderTarget{};
  const Surface3DData* t = GetSurface3DData(g->Tiles[0]);
  const SurfaceData* s = t != nullptr ? GetSurfaceData(t->Texture) : nullptr;
  if (s == nullptr || s->Flags.DrawValid == 0 || s->Surface == nullptr) return d3d::RenderTarget{};
  return d3d::RenderTarget{nullptr, static_cast<d3d::Texture*>(s->Surface)};
}

int G_D3D_SetBlendGraph(const GraphData* graph, int param1, int param2) {
  Direct3DDeviceRecord* r = CurrentD3DRecord();
  // Null clears the blend texture, but only when one is set or resendAll is nonzero. In that case
  // the batch is flushed, the border values are updated unless -1, and stage set-up is marked
  // pending.
  if (graph == nullptr) {
    if (r != nullptr && (r->blendTexture != nullptr || r->resendAll != 0)) {
      G_D3D_FlushDeviceBatch(g_D3D.currentDevice);
      r->blendTexture = nullptr;
      if (param1 != -1) r->borderParam = param1;
      if (param2 != -1) r->borderRange = param2;
      r->stageSetupPending = 1;
    }
    return 0;
  }
  const Surface3DData* t = graph->TileCount > 0 ? GetSurface3DData(graph->Tiles[0]) : nullptr;
  if (t == nullptr) return -1;
  const SurfaceData* s = GetSurfaceData(t->Texture);
  if (s == nullptr) return -1;
  // param1 and param2 go to the device together with the texture.
  G_D3D_SetBlendTexture(g_D3D.currentDevice, static_cast<d3d::Texture*>(s->Surface), param1, param2);
  // These reciprocal sizes feed TileCorner; a 256x128 blend texture gives 1/256 and 1/128.
  // Clearing the blend graphic leaves them unchanged.
  g_blendScaleX = 1.0f / static_cast<float>(s->Width);
  g_blendScaleY = 1.0f / static_cast<float>(s->Height);
  return 0;
}

int G_D3D_ClearDrawScreen() {
  if (g_D3D.object == nullptr) return -1;
  // The scene is ended before the surfaces are touched.
  G_D3D_EndScene();
  const int target = g_GraphDrawState.DrawScreen;
  // Only texture-graphic targets are cleared; the screen targets and 2D graphics return 0
  // unchanged.
  if (target == -4 || target == -3 || target == -2) return 0;
  const GraphData* g = GetGraphData(target);
  if (g == nullptr || g->Flags.Texture == 0 || g->TileCount == 0) return 0;
  const Surface3DData* t = GetSurface3DData(g->Tiles[0]);
  const SurfaceData* s = t != nullptr ? GetSurfaceData(t->Texture) : nullptr;
  if (s == nullptr || s->Surface == nullptr) return 0;
  const platform::dd::Rect whole{0, 0, s->Width, s->Height};
  // When a depth surface is present it is filled with 0xFFFF over the whole area, and then the
  // texture is filled with 0.
  if (auto* z = static_cast<platform::dd::Surface*>(s->ZSurface); z != nullptr)
    z->Blt(&whole, nullptr, nullptr, platform::dd::kBltDepthFill | platform::dd::kBltWait, 0xFFFF);
  static_cast<d3d::Texture*>(s->Surface)->Fill(&whole, 0);
  return 0;
}

namespace {

// The brightness and blend parameter saved by BeginBlendMode3Pass and put back by both passes.
struct Mode3Saved {
  std::uint32_t brightness;
  int param;
};

// Fills the rect with white at full brightness in blend mode 3, parameter 255, switching the mode
// only when it differs.
void WhiteBox(const RECT* rect) {
  GraphDrawState& st = g_GraphDrawState;
  st.Brightness = kNoBrightness;
  if (!(st.BlendMode == 3 && st.BlendParam == 255)) {
    WaitWhileInactive();
    st.BlendMode = 3;
    st.BlendParam = 255;
  }
  UpdateD3DDrawColor();
  G_D3D_DrawFilledBox(rect->left, rect->top, rect->right, rect->bottom,
                      static_cast<std::uint32_t>(MakeColorValueBody(255, 255, 255)));
}

// Carries the saved values from BeginBlendMode3Pass to EndBlendMode3Pass.
Mode3Saved g_mode3{kNoBrightness, 0};

}  // namespace

// First pass: saves brightness and parameter, fills the rect white, then restores brightness and
// leaves blend mode 5 set with the saved parameter.
void BeginBlendMode3Pass(const RECT* rect) {
  GraphDrawState& st = g_GraphDrawState;
  g_mode3 = Mode3Saved{st.Brightness, st.BlendParam};
  WhiteBox(rect);
  st.Brightness = g_mode3.brightness;
  UpdateD3DDrawColor();
  SetBlendModeBody(5, g_mode3.param);
}

// Closing pass: another white box, then the saved brightness and mode 3 with the saved parameter.
void EndBlendMode3Pass(const RECT* rect) {
  GraphDrawState& st = g_GraphDrawState;
  WhiteBox(rect);
  st.Brightness = g_mode3.brightness;
  // The draw colour follows the brightness put back (the blend setter below changes nothing at parameter 255).
  UpdateD3DDrawColor();
  SetBlendModeBody(3, g_mode3.param);
}
