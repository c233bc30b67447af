// The pixels of a 2D graphic's first tile, wherever its storage keeps them: a view of its memory image, or an image
// over the pixels of the display surface that holds it (read as they stand, after the draws held back have landed).
// Call under the API lock; the image is valid until the graphic's storage changes.
#pragma once

#include <cstring>

#include "engine/graphics/graph_handle.h"
#include "engine/graphics/memimg.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "platform/display/ddraw.h"

namespace test_support {

inline const MEMIMG* TilePixels(int graph, MEMIMG* view) {
  const GraphData* g = GetGraphData(graph);
  const Surface2D* tile = g != nullptr && g->TileCount > 0 ? GetSurface2D(g->Tiles[0]) : nullptr;
  const SurfaceData* data = tile != nullptr ? GetSurfaceData(tile->SurfaceDataHandle) : nullptr;
  if (data == nullptr || data->Flags.Texture != 0) return nullptr;
  if (data->Surface == nullptr) return TileMemImg(tile, view);
  const auto* surface = static_cast<const platform::dd::Surface*>(data->Surface);
  const int bytes = static_cast<int>(surface->Format().bitCount / 8);
  if (bytes != 2 && bytes != 4) return nullptr;
  std::memset(view, 0, sizeof(MEMIMG));
  view->Image = const_cast<std::uint8_t*>(surface->Pixels()) +
                static_cast<std::ptrdiff_t>(tile->SourceY) * surface->Pitch() +
                static_cast<std::ptrdiff_t>(tile->SourceX) * bytes;
  if (InitMemImg(view, tile->Width, tile->Height, surface->Pitch(), 0, bytes == 2 ? kFormat16 : kFormat32, 0, 0, 0) !=
      0)
    return nullptr;
  return view;
}

}  // namespace test_support
