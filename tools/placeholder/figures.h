// The figures and shapes of the placeholder sprite cells (PlaceholderArt): the heroes, the people of the story, the
// enemies with their kind numbers, the hazards, the pickups and the effects. Each is drawn inside its cell on the key
// colour, which stays see-through around it.
#pragma once

#include "tools/placeholder/asset_table.h"
#include "tools/placeholder/asset_writers.h"

// Draws the cell's art; `index` is the cell's number on its sheet (walking figures alternate their stride by it,
// effects grow and fade along a row of frames by it, `frames` the row's length).
void DrawPlaceholderArt(PlaceholderRaster& raster, const PlaceholderRect& cell, int index, int frames);

// The badge of an enemy cell: the rectangle (in the raster) that carries the kind number, written once as it reads
// and once mirrored beside it, so the badge reads the same in either facing. Empty (w 0) when the cell is too small.
PlaceholderRect PlaceholderEnemyBadge(const PlaceholderRect& cell);
