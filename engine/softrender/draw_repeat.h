// Repeated part draws. The effects draw the same part of a sheet several times in a row in add mode; each such draw
// after the first is held back and counted, and the count is applied in one pass of the software transfer before
// any other public call runs (or drawn one by one where the transfer has no one-pass form). Every call therefore
// sees the pixels of all the draws made before it.
#pragma once

// The repeat request: the next software transfer (DrawMemImg, DrawMemImgStretched) applies its operation n times.
void RequestDrawRepeat(int n);
// The request (1 without one), cleared.
int TakeDrawRepeat();

// DrawGraphPart's worker, holding back the repeats of the part draw before it. Runs under the API lock.
int DrawGraphPartHeld(int x, int y, int srcX, int srcY, int width, int height, int handle, int transparent, int mirror);
// Draws the held-back repeats and closes the run of draws; every other public call does this first.
void ApplyHeldDraws();
