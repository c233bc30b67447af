#include "engine/softrender/draw_repeat.h"

#include <cstring>

#include "engine/core/api_lock.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_ops.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/softrender/blend_span.h"

namespace {

thread_local int g_repeatRequest = 1;  // set and taken on the thread that draws

// The open run: the part draw made last, drawn at once, and how many identical draws followed it.
struct HeldRun {
  bool open = false;
  int args[9] = {};
  GraphDrawState state{};  // the draw state it was drawn in (bytes, as compared)
  int result = 0;
  int held = 0;
};
HeldRun g_run;

// Part draws whose repeats one software transfer applies: add mode from a 2D graphic that is not a movie, straight
// into the draw target's pixels (no mask, blend graphic, front screen or colour conversion, which would round the
// pixels between the draws).
bool Repeatable(int handle) {
  const GraphDrawState& st = g_GraphDrawState;
  if (st.BlendMode != 2 || st.MaskActive != 0 || st.BlendGraph != -1 || st.DrawScreen == -4) return false;
  if (ScreenColorBits == 8 || GetScreenBits() == 8 || ScreenNeedsConversion() != 0) return false;
  const GraphData* g = GetGraphData(handle);
  return g != nullptr && g->Flags.Texture == 0 && g->Movie == -1;
}

int DrawPart(const int* a) { return DrawGraphPartBody(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); }

}  // namespace

void RequestDrawRepeat(int n) { g_repeatRequest = n; }

int TakeDrawRepeat() {
  const int n = g_repeatRequest;
  g_repeatRequest = 1;
  return n;
}

void ApplyHeldDraws() {
  g_ApiPendingWork = nullptr;
  const int held = g_run.held;
  g_run.open = false;
  g_run.held = 0;
  if (held == 0) return;
  // The repeats draw in the state they were made in, even if something wrote the state directly since.
  GraphDrawState now;
  std::memcpy(&now, &g_GraphDrawState, sizeof now);
  std::memcpy(&g_GraphDrawState, &g_run.state, sizeof now);
  RequestDrawRepeat(held);
  DrawPart(g_run.args);
  // A request still there reached no software transfer: the draw took another way, once.
  if (TakeDrawRepeat() != 1)
    for (int i = 1; i < held; ++i) DrawPart(g_run.args);
  std::memcpy(&g_GraphDrawState, &now, sizeof now);
}

int DrawGraphPartHeld(int x, int y, int srcX, int srcY, int width, int height, int handle, int transparent,
                      int mirror) {
  const int args[9] = {x, y, srcX, srcY, width, height, handle, transparent, mirror};
  if (g_run.open && g_run.held < kMaxSpanRepeat && std::memcmp(args, g_run.args, sizeof args) == 0 &&
      std::memcmp(&g_GraphDrawState, &g_run.state, sizeof(GraphDrawState)) == 0) {
    ++g_run.held;
    return g_run.result;
  }
  ApplyHeldDraws();
  const int result = DrawPart(args);
  if (result == 0 && Repeatable(handle)) {
    g_run.open = true;
    std::memcpy(g_run.args, args, sizeof args);
    std::memcpy(&g_run.state, &g_GraphDrawState, sizeof(GraphDrawState));
    g_run.result = result;
    g_ApiPendingWork = ApplyHeldDraws;
  }
  return result;
}
