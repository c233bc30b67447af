// The OpenGL context the 3D device draws with. By default it is the SDL window's context (the window back-end makes
// and registers it on the desktop), and headless runs have none, so they draw through the 2D path. ENGINE_D3D=egl
// asks for an EGL surfaceless one instead, desktop or not, made once per process on first use and kept (contexts are
// costly to make and the device is re-created at every screen-mode change); ENGINE_D3D=off asks for none. Current on
// the thread that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::d3d {

enum class ContextMode { kOff, kEgl, kWindow };

// ENGINE_D3D: unset or "" -> kWindow; "off" or "0" -> kOff; "egl", "on" or "1" -> kEgl; any other value -> kOff.
// SetContextMode overrides it (tests).
ContextMode RequestedContextMode();
void SetContextMode(ContextMode mode);
void ClearContextModeOverride();
// True while SetContextMode's mode is in force.
bool ContextModeOverridden();

// The window back-end's context (made only in kWindow mode): `makeCurrent` makes it current on the calling thread
// (false when it cannot). While one is set, the device draws with it; null removes it.
void SetWindowContext(std::function<bool()> makeCurrent);
bool UsesWindowContext();

// Makes the context when needed and makes it current. False when the mode is off, when kWindow has no window
// context, or when no context can be made.
bool EnsureGlContext();
// Takes the surfaceless context off the thread, so that another GL user there can make its own current, or another
// thread the device's; the next GL use makes it current again. The window's context stays current: the window
// back-end presents with it. Counts as a submission when it takes the context off (the driver runs what it queued).
void ReleaseGlContext();
// How many times the device has had the driver run its queued GL work: context releases, waits for the GPU and reads
// of GPU pixels into memory. A frame of many draws should cost a few, not one per draw (each one is a batch of work
// for the driver's rasteriser threads).
void CountGlSubmission();
std::uint64_t GlSubmissions();
// The GL_RENDERER string, empty without a context.
std::string GlRendererName();

// Makes the device's context current for the length of a scope (another GL user on the thread may have made its
// own current in between). While a device object (Direct3D) exists, the context stays current afterwards on the
// thread that made the object: taking it off makes the driver submit what it queued, and the engine, which ends a
// scene after every draw, would then submit every draw on its own. It is taken off at the end of the outermost scope
// once no object exists (so that another GL user of the thread, such as the SDL window's context, finds none
// current), and on any other thread, where it stays only for the scope: a context current on one thread cannot be
// made current on another, so only the object's thread keeps it.
class GlScope {
 public:
  GlScope();
  ~GlScope();
  // Device objects alive: while there are some, the context stays current between scopes on the newest one's thread.
  static void ObjectCreated();
  static void ObjectDestroyed();
  GlScope(const GlScope&) = delete;
  GlScope& operator=(const GlScope&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace platform::d3d
