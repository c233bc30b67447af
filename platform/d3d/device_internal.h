// What the device interface (device.cpp) and its OpenGL implementation (gl_device.cpp) share: limits, the texture
// formats, and the device's record of states and GPU objects. GPU object names are plain 32-bit integers here, as GL
// gives them, so this header needs no GL.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d/d3d.h"

namespace platform::d3d {

inline constexpr int kStages = 4;
inline constexpr int kMaxTextureLength = 4096;

inline int BytesOf(const PixelFormat& f) { return static_cast<int>((f.bitCount + 7) / 8); }

// The texture formats the device offers, in the order it lists them.
const std::array<PixelFormat, 5>& TextureFormats();
bool SameFormat(const PixelFormat& a, const PixelFormat& b);
// The 16-bit Z surface attached to a surface target, or null.
dd::Surface* ZSurfaceOf(dd::Surface* target);

// Uniform locations of one program.
struct ProgramUniforms {
  std::int32_t targetSize, key, factor, alphaRef;
  void Find(std::uint32_t program);
};

// The stage program and the tests compiled into a fragment shader.
struct ProgramKey {
  std::int32_t flat;
  std::int32_t values[9][4];  // has texture, coordinate set, key on, colour op/arg1/arg2, alpha op/arg1/arg2
  std::int32_t alphaTest, alphaFunc;
  bool operator==(const ProgramKey&) const = default;
};

struct Device::Impl {
  struct Program {
    ProgramKey key;
    std::uint32_t program;
    ProgramUniforms uniforms;
  };
  std::vector<Program> programs;  // made on first use of each stage program
  // The program for a key, compiled when new; null when it does not compile.
  const Program* ProgramFor(const ProgramKey& key);
  std::uint32_t vao = 0, vbo = 0, ibo = 0;
  std::uint32_t samplers[kStages] = {0, 0, 0, 0};
  // The surface targets' framebuffers, made on first use of each surface.
  // Which side is newer: `onGpu` the GPU holds drawing memory lacks, `stale` memory changed since it went up.
  struct SurfaceTarget {
    dd::Surface* surface;
    int width, height;
    std::uint32_t texture, framebuffer;
    dd::Surface* zSurface;  // the attached Z surface its depth texture stands for, or null
    std::uint32_t depth;
    bool colourOnGpu = false, colourStale = true;
    bool depthOnGpu = false, depthStale = true;
  };
  std::vector<SurfaceTarget> surfaceTargets;
  SurfaceTarget* Find(const dd::Surface* surface) {
    for (auto& t : surfaceTargets) {
      if (t.surface == surface) return &t;
    }
    return nullptr;
  }
  // A new surface target: its colour texture and framebuffer, nothing on the GPU yet.
  SurfaceTarget& Add(dd::Surface* surface);
  static void Delete(SurfaceTarget& t);
  // Device states.
  std::uint32_t renderStates[256] = {};
  std::uint32_t stageStates[kStages][32] = {};
  Texture* textures[kStages] = {nullptr, nullptr, nullptr, nullptr};
  Viewport viewport{0, 0, 0, 0, 0.0f, 1.0f};
  Matrix transforms[4] = {};
  // The states of a new device drawing into `target`.
  void SetDefaultStates(const dd::Surface& target);
  int targetWidth = 0, targetHeight = 0;
  std::uint32_t targetFramebuffer = 0;
  // The bound target's Z surface, when it has one, and its depth texture: brought to the GPU by the first draw that
  // tests depth after the Z surface changed in memory, read back only when a draw wrote depth.
  dd::Surface* targetZ = nullptr;
  std::uint32_t targetDepth = 0;

  ~Impl();
};

}  // namespace platform::d3d
