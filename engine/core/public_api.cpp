/*
 * Gives the application its entry points, each forwarding its arguments to an engine body, most
 * through CallLocked, which takes the API lock around the body. The graphic draws, the blend and
 * brightness setters, the colour value and the random number take the lock with an
 * ApiLockKeepingPending guard instead, so a run of held draws stays open across them. Draws pass
 * their body to DrawMaybeHeld and setters to SetKeepingHeld. The colour data, pixel format,
 * rectangle clipping and message-pumping wait entries call straight through without taking the
 * lock here. EndEngine orders its own steps and ends with the lock's teardown.
 */
#include "engine/core/public_api.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/api_lock.h"
#include "engine/core/archive/archive_file_layer.h"
#include "engine/core/files/file_functions.h"
#include "engine/core/log.h"
#include "engine/core/window/message.h"
#include "engine/core/random.h"
#include "engine/core/start_engine.h"
#include "engine/core/timing.h"
#include "engine/core/window/window.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/draw_ops.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/font.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/graphics_init.h"
#include "engine/graphics/present.h"
#include "engine/input/input.h"
#include "engine/softrender/draw_repeat.h"
#include "engine/sound/sound.h"

int SetLogFileOutput(int on) { return CallLocked<SetLogFileOutputBody>(on); }
// Keeps a run of held draws open: it touches no pixels, and effects pick their variants between their draws.
int GetRandomUpTo(int n) {
  ApiLockKeepingPending guard;
  return RandomUpTo(n);
}

int StartEngine() { return CallLocked<StartEngineBody>(); }

int EndEngine() {
  // Any pending work queued under the lock runs before EndEngineBody, while the engine it works on
  // is still up; nothing is left pending once the engine has ended.
  ApiLock();
  if (g_ApiPendingWork != nullptr) g_ApiPendingWork();
  const int result = EndEngineBody();
  ApiUnlock();
  // Teardown comes after the unlock, so the lock is not held by this call when it is torn down,
  // and it is the last step of the engine's life.
  ApiLockTeardown();
  return result;
}

int ProcessMessage() { return CallLocked<ProcessMessageBody>(); }
int ChangeWindowMode(int windowed) { return CallLocked<ChangeWindowModeBody>(windowed); }
int SetWindowTitle(const char* title) { return CallLocked<SetWindowTitleBody>(title); }
int SetWindowIconResource(int id) { return CallLocked<SetWindowIconResourceBody>(id); }
// Taken without the API lock here; the wait is handed straight to WaitPumpingMessages.
int WaitPumpingMessagesEntry(int milliseconds) { return WaitPumpingMessages(milliseconds); }
// The argument is ignored, and the body's count is narrowed to int.
int GetMillisecondCount(int) { return static_cast<int>(CallLocked<GetMillisecondCountBody>()); }
int GetLocalDateTime(int* six) { return CallLocked<GetLocalDateTimeBody>(six); }
int SetUseArchiveFiles(int use) { return CallLocked<SetUseArchiveFilesBody>(use); }
int SetArchiveExtension(const char* extension) { return CallLocked<SetArchiveExtensionForward>(extension); }
int SetArchiveKeyString(const char* keyString) { return CallLocked<SetArchiveKeyStringForward>(keyString); }

// Keeps a run of held draws open: a colour value depends on the screen's format only.
int MakeColorValue(int r, int g, int b) {
  ApiLockKeepingPending guard;
  return MakeColorValueBody(r, g, b);
}
// Not locked here: both of these fill the caller's record from the bit count and masks through the
// functions they call.
int CreateColorDataEntry(ColorData* record, int bits, std::uint32_t maskR, std::uint32_t maskG, std::uint32_t maskB,
                         std::uint32_t maskA) {
  return CreateColorData(record, bits, maskR, maskG, maskB, maskA);
}
int CreatePixelFormatEntry(DDPixelFormat* record, int bits, std::uint32_t maskR, std::uint32_t maskG,
                           std::uint32_t maskB, std::uint32_t maskA) {
  return CreatePixelFormat(record, bits, maskR, maskG, maskB, maskA);
}

int IsKeyDown(int code) { return CallLocked<IsKeyDownBody>(code); }
int GetPadInputBits(int request) { return CallLocked<GetPadInputBitsBody>(request); }

int QueryScreenSize(int* width, int* height) { return CallLocked<QueryScreenSizeBody>(width, height); }
const DDPixelFormat* QueryScreenPixelFormat() { return CallLocked<QueryScreenPixelFormatBody>(); }
int SelectScreenMode(int width, int height, int bits, int refresh) {
  return CallLocked<SelectScreenModeBody>(width, height, bits, refresh);
}
int ClearCurrentDrawScreen() { return CallLocked<ClearCurrentDrawScreenBody>(); }
int PresentBackScreen() { return CallLocked<PresentBackScreenBody>(); }

int LoadGraphicFile(const char* name) { return CallLocked<LoadGraphicFileBody>(name); }
int DeleteGraphic(int handle, int logFlag) { return CallLocked<DeleteGraphicBody>(handle, logFlag); }
// The graphic draws and the draw-state setters between them may leave a run of draws held (draw_repeat.h).
int DrawGraphAt(int x, int y, int handle, int transparent) {
  ApiLockKeepingPending guard;
  return DrawMaybeHeld(handle, [&] { return DrawGraphAtBody(x, y, handle, transparent); });
}
int DrawGraphStretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
  ApiLockKeepingPending guard;
  return DrawMaybeHeld(handle, [&] { return DrawGraphStretchedBody(x1, y1, x2, y2, handle, transparent); });
}
// Unlike the other graphic draws, this one goes through CallLocked, not DrawMaybeHeld.
int DrawGraphRotated(int x, int y, double scale, double angle, int handle, int transparent, int mirror) {
  return CallLocked<DrawGraphRotatedBody>(x, y, scale, angle, handle, transparent, mirror);
}
int DrawGraphMirrored(int x, int y, int handle, int transparent) {
  ApiLockKeepingPending guard;
  return DrawMaybeHeld(handle, [&] { return DrawGraphMirroredBody(x, y, handle, transparent); });
}
int DrawGraphPart(int x, int y, int srcX, int srcY, int width, int height, int handle, int transparent, int mirror) {
  ApiLockKeepingPending guard;
  return DrawMaybeHeld(handle,
                       [&] { return DrawGraphPartBody(x, y, srcX, srcY, width, height, handle, transparent, mirror); });
}
// The colour's int bits are reinterpreted as unsigned, so -1 reaches the body as 0xFFFFFFFF; the
// rectangle and ellipse draws do the same.
int DrawLineSegment(int x1, int y1, int x2, int y2, int colour) {
  return CallLocked<DrawLineSegmentBody>(x1, y1, x2, y2, static_cast<std::uint32_t>(colour));
}
int DrawRectangle(int x1, int y1, int x2, int y2, int colour, int fill) {
  return CallLocked<DrawRectangleBody>(x1, y1, x2, y2, static_cast<std::uint32_t>(colour), fill);
}
int DrawEllipse(int x, int y, int rx, int ry, int colour, int fill) {
  return CallLocked<DrawEllipseBody>(x, y, rx, ry, static_cast<std::uint32_t>(colour), fill);
}
int DrawTextFormatted(int x, int y, int colour, const char* format, ...) {
  // A null format fails with -1 before any formatting or locking.
  if (format == nullptr) return -1;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Formatting happens before the lock is taken; text longer than 1023 characters is cut to 1023
  // plus the terminator.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The cast makes the body receive a pointer to the local buffer rather than an array type, and
  // the trailing zero is passed as an unsigned value to match the body's other colour argument.
  return CallLocked<DrawStringDefaultFont>(x, y, static_cast<const char*>(text), static_cast<std::uint32_t>(colour),
                                           std::uint32_t{0});
}
int ChangeDefaultFontSize(int size) { return CallLocked<ChangeDefaultFontSizeBody>(size); }
int ChangeDefaultFontThickness(int thickness) { return CallLocked<ChangeDefaultFontThicknessBody>(thickness); }
// The draw-state setters run through SetKeepingHeld under the keeping guard, so a held run of
// draws can span them.
int SetBlendMode(int mode, int param) {
  ApiLockKeepingPending guard;
  return SetKeepingHeld([&] { return SetBlendModeBody(mode, param); });
}
int SetBrightnessRGB(int r, int g, int b) {
  ApiLockKeepingPending guard;
  return SetKeepingHeld([&] { return SetBrightnessRGBBody(r, g, b); });
}
int SelectDrawTarget(int target) { return CallLocked<SelectDrawTargetBody>(target); }
int SetUseTextureGraphics(int flag) { return CallLocked<SetUseTextureGraphicsBody>(flag); }
int SetTransparentColor(int r, int g, int b) { return CallLocked<SetTransparentColorBody>(r, g, b); }
int SetUseVideoMemoryFlag(int flag) { return CallLocked<SetUseVideoMemoryFlagBody>(flag); }
// Clips without taking the API lock, working only on the two rectangles given.
int ClipRectEntry(RECT* a, const RECT* b) { return ClipRect(a, b); }
int LoadSoundFile(const char* fileName, int bufferCount, int shareHandle) {
  return CallLocked<LoadSoundFileForward>(fileName, bufferCount, shareHandle);
}
int PlaySoundHandle(int handle, int playType, int fromTop) {
  return CallLocked<PlaySoundHandleBody>(handle, playType, fromTop);
}
int StopSoundHandle(int handle) { return CallLocked<StopSoundHandleBody>(handle); }
int SetSoundHandleVolume(int volume, int handle) { return CallLocked<SetSoundHandleVolumeBody>(volume, handle); }
int PlayMusicFile(const char* fileName, int playType) { return CallLocked<PlayMusicFileBody>(fileName, playType); }
int SetMusicVolume(int volume) { return CallLocked<SetMusicVolumeBody>(volume); }
int StopMusicFile() { return CallLocked<StopMusicFileBody>(); }
