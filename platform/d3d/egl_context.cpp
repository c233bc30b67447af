#include "platform/d3d/egl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace platform::d3d {
namespace {

std::optional<ContextMode> g_override;
std::function<bool()> g_windowContext;

// Read and written only by device calls, which the engine's API lock keeps to one thread at a time.
struct EglContext {
  bool tried = false;
  bool ok = false;
  // False when the context was made with release behaviour "none": taking it off a thread then leaves the driver's
  // queue as it is, for whichever thread makes the context current next.
  bool releaseFlushes = true;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};
EglContext g_egl;

// EGL's surfaceless platform: no window system, rendering into framebuffer objects only.
bool MakeEglContext() {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (clientExtensions == nullptr || std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr ||
      std::strstr(clientExtensions, "EGL_EXT_platform_base") == nullptr)
    return false;
  g_egl.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (g_egl.display == EGL_NO_DISPLAY) return false;
  EGLint major = 0, minor = 0;
  if (eglInitialize(g_egl.display, &major, &minor) == EGL_FALSE) return false;
  if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) return false;
  const char* extensions = eglQueryString(g_egl.display, EGL_EXTENSIONS);
  const bool flushControl =
      extensions != nullptr && std::strstr(extensions, "EGL_KHR_context_flush_control") != nullptr;
  std::vector<EGLint> attributes = {EGL_CONTEXT_MAJOR_VERSION,       3,
                                    EGL_CONTEXT_MINOR_VERSION,       3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT};
  if (flushControl)
    attributes.insert(attributes.end(), {EGL_CONTEXT_RELEASE_BEHAVIOR_KHR, EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR});
  attributes.push_back(EGL_NONE);
  g_egl.context = eglCreateContext(g_egl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes.data());
  if (g_egl.context == EGL_NO_CONTEXT) {
    eglTerminate(g_egl.display);
    return false;
  }
  if (eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_egl.context) == EGL_FALSE) return false;
  // What the context says it does on release, rather than what was asked: releases are counted as submissions by it.
  GLint behaviour = GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH;
  glGetIntegerv(GL_CONTEXT_RELEASE_BEHAVIOR, &behaviour);
  while (glGetError() != GL_NO_ERROR) {
  }
  g_egl.releaseFlushes = behaviour != GL_NONE;
  return true;
}

}  // namespace

ContextMode RequestedContextMode() {
  if (g_override) return *g_override;
  const char* value = std::getenv("ENGINE_D3D");
  if (value == nullptr || *value == '\0') return ContextMode::kWindow;
  if (std::strcmp(value, "egl") == 0 || std::strcmp(value, "on") == 0 || std::strcmp(value, "1") == 0)
    return ContextMode::kEgl;
  return ContextMode::kOff;
}

void SetContextMode(ContextMode mode) { g_override = mode; }
void ClearContextModeOverride() { g_override.reset(); }
bool ContextModeOverridden() { return g_override.has_value(); }

void SetWindowContext(std::function<bool()> makeCurrent) {
  ReleaseGlContext();
  g_windowContext = std::move(makeCurrent);
}

bool UsesWindowContext() { return g_windowContext != nullptr && RequestedContextMode() == ContextMode::kWindow; }

bool EnsureGlContext() {
  const ContextMode mode = RequestedContextMode();
  if (mode == ContextMode::kOff) return false;
  if (mode == ContextMode::kWindow) return g_windowContext && g_windowContext();
  if (!g_egl.tried) {
    g_egl.tried = true;
    g_egl.ok = MakeEglContext();
  }
  if (!g_egl.ok) return false;
  return eglGetCurrentContext() == g_egl.context ||
         eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_egl.context) == EGL_TRUE;
}

namespace {
thread_local int t_scopeDepth = 0;  // scopes open on this thread: only the outermost takes the context off
std::atomic<std::uint64_t> g_submissions{0};
}  // namespace

GlScope::GlScope() {
  ok_ = EnsureGlContext();
  ++t_scopeDepth;
}

GlScope::~GlScope() {
  --t_scopeDepth;
  if (ok_ && t_scopeDepth == 0) ReleaseGlContext();
}

void ReleaseGlContext() {
  if (g_egl.ok && eglGetCurrentContext() == g_egl.context) {
    eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_egl.releaseFlushes) CountGlSubmission();
  }
}

void CountGlSubmission() { g_submissions.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t GlSubmissions() { return g_submissions.load(std::memory_order_relaxed); }

std::string GlRendererName() {
  if (!UsesWindowContext() && !g_egl.ok) return {};
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? name : "";
}

}  // namespace platform::d3d
