// The OpenGL context the 3D device draws with. By default it is the SDL window's context (the window back-end makes
// and registers it on the desktop), and headless runs have none, so they draw through the 2D path. ENGINE_D3D=egl
// asks for an EGL surfaceless one instead, desktop or not, made once per process on first use and kept (contexts are
// costly to make and the device is re-created at every screen-mode change); ENGINE_D3D=off asks for none.
//
// The surfaceless context is current on a thread only inside a GlScope, and taken off again when the thread's
// outermost scope ends. Engine calls may come from any thread (one at a time, under the engine's API lock), and a
// context current on one thread cannot be made current on another, so none may keep it between calls. Where the
// driver offers EGL_KHR_context_flush_control (Mesa does) the context is made with release behaviour "none": taking
// it off then does not make the driver submit its queued work, and the draws of a frame, each in its own scene and
// device call, reach the driver's rasteriser as a few batches (the clear, the frame's read-back) instead of one per
// draw (each batch is a round of work for llvmpipe's rasteriser threads and a fence, whose signal races with its
// freeing in Mesa 22.3). Without the extension each release submits, and is counted by CountGlSubmission. Nothing
// else is needed for other GL users of a thread, such as the SDL window's context: between calls none is current.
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
// back-end presents with it. Counts as a submission when it takes the context off and the context flushes on
// release (no EGL_KHR_context_flush_control).
void ReleaseGlContext();
// How many times the device has had the driver run its queued GL work: flushing context releases, waits for the GPU
// and reads of GPU pixels into memory. A frame of many draws should cost a few, not one per draw (each one is a batch
// of work for the driver's rasteriser threads).
void CountGlSubmission();
std::uint64_t GlSubmissions();
// The GL_RENDERER string, empty without a context.
std::string GlRendererName();

// Makes the device's context current for the length of a scope (another GL user on the thread, or another thread
// between engine calls, may have made its own current in between) and takes it off the thread when the thread's
// outermost scope ends (see the top of this file). ok() is false when there is no context or it could not be made
// current here (it is current on another thread: a call outside the API lock); a scope whose GL calls could then run
// checks it.
class GlScope {
 public:
  GlScope();
  ~GlScope();
  GlScope(const GlScope&) = delete;
  GlScope& operator=(const GlScope&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace platform::d3d
