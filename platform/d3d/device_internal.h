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

// A fresh stamp: texture contents and surface targets' GPU pictures take a new one at every change, so equal stamps
// mean equal pixels.
std::uint64_t NextContentStamp();

// One command as the GPU gets it: a whole-target colour fill, or a draw with everything it reads (the stage program,
// its constants, blending, the scissor, each stage's texture by identity and content stamp with its sampler) and its
// vertices and indices (kept in the list's byte store). Equal commands draw equal pixels.
struct DrawCommand {
  bool fill = false;
  float fillRgba[4] = {};
  ProgramKey key{};
  float colourKeys[kStages * 3] = {};
  std::uint32_t factor = 0, alphaRef = 0;
  std::uint32_t blend = 0, srcBlend = 0, destBlend = 0;
  std::int32_t scissor[4] = {};  // x, y, width, height
  struct Stage {
    Texture* texture = nullptr;
    std::uint64_t content = 0;
    std::int32_t magFilter = 0, minFilter = 0, wrap = 0;
    bool operator==(const Stage&) const = default;
  } stages[kStages];
  bool alphaWrite = false;
  PrimitiveType type = kTriangleList;
  std::uint32_t fvf = 0;
  std::int32_t vertexCount = 0, indexCount = 0;
  // Not part of what is drawn: where the bytes are, and the box the vertices span (left, top, right, bottom).
  std::size_t vertexOffset = 0, indexOffset = 0;
  float bounds[4] = {};
  // Same drawing: the fields above the offsets (the bytes are compared by the list).
  bool SameAs(const DrawCommand& o) const;
};

// The commands that made a surface target's picture, from a whole fill on.
struct CommandList {
  std::vector<DrawCommand> commands;
  std::vector<std::uint8_t> bytes;
  void Clear() {
    commands.clear();
    bytes.clear();
  }
  // Drops the commands from `count` on.
  void Truncate(std::size_t count);
  bool Same(std::size_t i, const CommandList& other, std::size_t j) const;
};

// A surface the device draws into, with its colour texture and framebuffer (made on first use of the surface).
// Which side is newer: `onGpu` the GPU holds drawing memory lacks, `stale` memory changed since it went up.
struct SurfaceTarget {
  dd::Surface* surface;
  int width, height;
  std::uint32_t texture, framebuffer;
  dd::Surface* zSurface;  // the attached Z surface its depth texture stands for, or null
  std::uint32_t depth;
  bool colourOnGpu = false, colourStale = true;
  bool depthOnGpu = false, depthStale = true;
  // What the colour texture's picture is made of. Draws after a whole fill are recorded, not run: the picture is
  // brought up to date (Device::Resolve) only when it is shown, read, flipped, or drawn into in a way that cannot
  // wait, and then only the part that differs from the picture the GPU holds is drawn again. Moves with the
  // colour texture at a flip.
  struct Content {
    bool recording = false;  // `list` makes the newest picture
    CommandList list;
    std::size_t run = 0;   // commands of `list` run on the GPU; when nonzero, the GPU picture is theirs
    CommandList previous;  // while `run` is 0: the list whose picture the GPU holds, if `previousKnown`
    bool previousKnown = false;
    std::uint64_t stamp = 0;  // the GPU picture's content stamp
    // When nonzero: the stamp of the picture this one was drawn over, differing from it only inside `changed`
    // (left, top, right, bottom).
    std::uint64_t base = 0;
    int changed[4] = {};
  } content;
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
  using SurfaceTarget = d3d::SurfaceTarget;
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
