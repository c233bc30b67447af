/*
 * Copies a rectangle of the current draw screen into a graphic: texture graphics go through the
 * device, others through their 2D tile. CopyBackScreenToNewGraph makes a screen-sized graphic and
 * fills it the same way.
 */
#include "engine/graphics/screen_copy.h"

#include "engine/core/window/message.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/surface2d.h"
#include "engine/softrender/graphics_glue.h"

int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int handle, int windowFront) {
  const GraphData* g = GetGraphData(handle);
  if (g == nullptr) return -1;
  WaitWhileInactive();
  // The device's scene is ended before the screen's pixels are read.
  if (g_DisplayDevice.up == 1) G_D3D_EndScene();
  if (g->Flags.Texture != 0) return G_D3D_CopyScreenToGraph(x1, y1, x2, y2, g, windowFront);
  return GetDrawScreenGraph2D(x1, y1, x2, y2, g);
}

int CopyBackScreenToNewGraph() {
  int w = 0, h = 0;
  QueryScreenSizeBody(&w, &h);
  const int handle = CreateGraph(w, h, 0, 0, 0);
  if (handle < 0) return -1;
  // On a failed copy the new graphic is deleted, so the caller gets -1 and no graphic is left.
  if (GetDrawScreenGraph(0, 0, w, h, handle, 0) < 0) {
    DeleteGraphicBody(handle, 0);
    return -1;
  }
  return handle;
}
