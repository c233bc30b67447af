// The device's OpenGL implementation: textures and surface targets on the GPU, the stage programs, drawing, and the
// transfers that keep memory and GPU copies in step.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "platform/d3d/d3d.h"
#include "platform/d3d/device_internal.h"
#include "platform/d3d/egl_context.h"
#include "platform/d3d/gl_shaders.h"

namespace platform::d3d {
namespace {

int ShiftOf(std::uint32_t mask) {
  if (mask == 0) return 0;
  int s = 0;
  while (((mask >> s) & 1u) == 0) ++s;
  return s;
}

// Converts between a format's pixels and RGBA bytes. Channels widen with rounding (c * 255 / max) and narrow with
// rounding back (c * max / 255), so a pixel that goes to the GPU and back comes back unchanged.
struct Channel {
  std::uint32_t mask;
  int shift;
  std::uint32_t max;
};

struct Converter {
  Channel c[4];  // r, g, b, a
  int bytes;
  explicit Converter(const PixelFormat& f) : bytes(BytesOf(f)) {
    const std::uint32_t masks[4] = {f.maskR, f.maskG, f.maskB, f.maskA};
    for (int i = 0; i < 4; ++i) {
      c[i].mask = masks[i];
      c[i].shift = ShiftOf(masks[i]);
      c[i].max = masks[i] >> c[i].shift;
    }
  }
  bool Bgra32() const { return bytes == 4 && c[0].mask == 0xFF0000 && c[1].mask == 0xFF00 && c[2].mask == 0xFF; }
  void ToRgba(const std::uint8_t* src, int count, std::uint8_t* out) const {
    for (int i = 0; i < count; ++i, src += bytes, out += 4) {
      std::uint32_t v = 0;
      std::memcpy(&v, src, static_cast<std::size_t>(bytes));
      for (int k = 0; k < 4; ++k) {
        if (c[k].mask == 0) {
          out[k] = k == 3 ? 255 : 0;
          continue;
        }
        const std::uint32_t value = (v & c[k].mask) >> c[k].shift;
        out[k] = static_cast<std::uint8_t>(c[k].max == 255 ? value : (value * 255 + c[k].max / 2) / c[k].max);
      }
    }
  }
  // Bits outside the channels keep what the destination held, except that a 32-bit format without alpha gets its
  // top byte set as the display's surfaces do.
  void FromRgba(const std::uint8_t* in, int count, std::uint8_t* dst) const {
    std::uint32_t channels = 0;
    for (const auto& ch : c) channels |= ch.mask;
    for (int i = 0; i < count; ++i, in += 4, dst += bytes) {
      std::uint32_t old = 0;
      std::memcpy(&old, dst, static_cast<std::size_t>(bytes));
      std::uint32_t v = old & ~channels;
      for (int k = 0; k < 4; ++k) {
        if (c[k].mask == 0) continue;
        const std::uint32_t value = c[k].max == 255 ? in[k] : (in[k] * c[k].max + 127) / 255;
        v |= (value << c[k].shift) & c[k].mask;
      }
      std::memcpy(dst, &v, static_cast<std::size_t>(bytes));
    }
  }
};

// Uploads pixels of any format into a GL RGBA8 texture (made or resized as needed). 32-bit pixels in the display's
// byte order go up as they are; a texture without alpha reads its alpha as 1 (set where the texture is made).
void UploadPixels(std::uint32_t texture, const std::uint8_t* pixels, int pitch, int width, int height,
                  const PixelFormat& format, bool allocate) {
  glBindTexture(GL_TEXTURE_2D, texture);
  const Converter conv(format);
  if (conv.Bgra32() && pitch % 4 == 0) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    if (allocate) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    conv.ToRgba(pixels + static_cast<std::ptrdiff_t>(y) * pitch, width,
                rgba.data() + static_cast<std::ptrdiff_t>(y) * width * 4);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (allocate) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
}

// Reads the framebuffer back into pixels of the target's format. A 32-bit target in the display's byte order is
// read straight into its memory: its fourth byte was uploaded with the pixels and never written (drawing into a
// target without alpha masks the alpha channel), so it keeps what the surface held.
void ReadPixelsInto(std::uint32_t framebuffer, std::uint8_t* pixels, int pitch, int width, int height,
                    const PixelFormat& format, int left = 0, int top = 0) {
  CountGlSubmission();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  const Converter conv(format);
  if (conv.Bgra32() && pitch % 4 == 0) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    glReadPixels(left, top, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(left, top, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int y = 0; y < height; ++y) {
    conv.FromRgba(rgba.data() + static_cast<std::ptrdiff_t>(y) * width * 4, width,
                  pixels + static_cast<std::ptrdiff_t>(y) * pitch);
  }
}

void ZeroRows(std::uint8_t* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y)
    std::memset(pixels + static_cast<std::ptrdiff_t>(y) * pitch, 0, static_cast<std::size_t>(width) * 4);
}

// Textures without alpha read alpha 1 whatever their fourth byte holds.
void SetAlphaSwizzle(std::uint32_t texture, const PixelFormat& format) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, format.maskA == 0 ? GL_ONE : GL_ALPHA);
}

std::uint32_t CompileProgram(bool flat, const std::string& constants) {
  const std::string header = std::string("#version 330 core\n#define COLOUR_QUALIFIER ") + (flat ? "flat" : "") + "\n";
  auto compile = [&](GLenum kind, const char* body) {
    const std::string source = header + (kind == GL_FRAGMENT_SHADER ? constants : std::string()) + body;
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      glDeleteShader(shader);
      return 0u;
    }
    return shader;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, VertexShaderSource());
  const GLuint fs = compile(GL_FRAGMENT_SHADER, FragmentShaderSource());
  if (vs == 0 || fs == 0) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

GLenum DepthFunc(std::uint32_t c) {
  switch (c) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendFactor(std::uint32_t b) {
  switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum GlPrimitive(PrimitiveType type) {
  switch (type) {
    case kPointList: return GL_POINTS;
    case kLineList: return GL_LINES;
    case kLineStrip: return GL_LINE_STRIP;
    case kTriangleStrip: return GL_TRIANGLE_STRIP;
    case kTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

}  // namespace

// ---- Recorded commands ------------------------------------------------------------------------------------------

std::uint64_t NextContentStamp() {
  static std::uint64_t last = 0;
  return ++last;
}

bool DrawCommand::SameAs(const DrawCommand& o) const {
  auto same = [](const auto& a, const auto& b) { return std::equal(std::begin(a), std::end(a), std::begin(b)); };
  return fill == o.fill && same(fillRgba, o.fillRgba) && key == o.key && same(colourKeys, o.colourKeys) &&
         factor == o.factor && alphaRef == o.alphaRef && blend == o.blend && srcBlend == o.srcBlend &&
         destBlend == o.destBlend && same(scissor, o.scissor) && same(stages, o.stages) && alphaWrite == o.alphaWrite &&
         type == o.type && fvf == o.fvf && vertexCount == o.vertexCount && indexCount == o.indexCount;
}

void CommandList::Truncate(std::size_t count) {
  if (count >= commands.size()) return;
  bytes.resize(commands[count].vertexOffset);
  commands.resize(count);
}

bool CommandList::Same(std::size_t i, const CommandList& other, std::size_t j) const {
  const DrawCommand& a = commands[i];
  const DrawCommand& b = other.commands[j];
  if (!a.SameAs(b)) return false;
  if (a.fill) return true;
  const std::size_t length =
      static_cast<std::size_t>(a.vertexCount) * VertexSize(a.fvf) + static_cast<std::size_t>(a.indexCount) * 2;
  return std::memcmp(bytes.data() + a.vertexOffset, other.bytes.data() + b.vertexOffset, length) == 0;
}

namespace {

// The part of a `width` x `height` target a command can change (left, top, right, bottom; empty when right <= left):
// everything for a fill, else the box of its vertices with two pixels to spare (pixel centres sit half a pixel off
// the positions), inside its scissor.
void ChangedBox(const DrawCommand& c, int width, int height, int* box) {
  box[0] = 0;
  box[1] = 0;
  box[2] = width;
  box[3] = height;
  if (c.fill) return;
  auto clamp = [](double v, int low, int high) {
    return static_cast<int>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
  };
  box[0] = std::max({0, c.scissor[0], clamp(std::floor(c.bounds[0]) - 2, 0, width)});
  box[1] = std::max({0, c.scissor[1], clamp(std::floor(c.bounds[1]) - 2, 0, height)});
  box[2] = std::min({width, c.scissor[0] + c.scissor[2], clamp(std::ceil(c.bounds[2]) + 2, 0, width)});
  box[3] = std::min({height, c.scissor[1] + c.scissor[3], clamp(std::ceil(c.bounds[3]) + 2, 0, height)});
}

}  // namespace

// ---- Texture ----------------------------------------------------------------------------------------------------

void Texture::BeforeChange() {
  if (owner_ != nullptr && sampledInBatch_ == owner_->batch_) owner_->RunRecordedDraws();
  content_ = NextContentStamp();
}

Texture::~Texture() {
  const GlScope gl;
  if (!gl.ok()) return;
  if (glFramebuffer_ != 0) glDeleteFramebuffers(1, &glFramebuffer_);
  if (glTexture_ != 0) glDeleteTextures(1, &glTexture_);
  if (glDepth_ != 0) glDeleteTextures(1, &glDepth_);
}

void Texture::SyncDepth(dd::Surface* surface, dd::Access access, std::uint32_t fillValue) {
  if (access == dd::Access::kRelease) {
    if (depthSurface_ != surface) return;
    glBindFramebuffer(GL_FRAMEBUFFER, glFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    depthSurface_ = nullptr;
    depthOnGpu_ = false;
    depthStale_ = true;
    return;
  }
  if (depthSurface_ != surface) return;
  if (access == dd::Access::kFill) {
    // The same fill on the GPU's copy, so neither side needs the other's.
    glBindFramebuffer(GL_FRAMEBUFFER, glFramebuffer_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(static_cast<double>(fillValue & 0xFFFF) / 65535.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    depthOnGpu_ = false;
    depthStale_ = false;
    return;
  }
  std::uint8_t* depth = nullptr;
  int pitch = 0;
  if (depthOnGpu_ && surface->Lock(nullptr, dd::kLockWait, &depth, &pitch) == dd::kOk) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, glFramebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 2);
    glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth);
    CountGlSubmission();
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    surface->Unlock();
  }
  depthOnGpu_ = false;
  if (access == dd::Access::kChange) depthStale_ = true;
}

// ---- Device -----------------------------------------------------------------------------------------------------

void ProgramUniforms::Find(std::uint32_t program) {
  targetSize = glGetUniformLocation(program, "uTargetSize");
  key = glGetUniformLocation(program, "uKey");
  factor = glGetUniformLocation(program, "uFactor");
  alphaRef = glGetUniformLocation(program, "uAlphaRef");
  glUseProgram(program);
  const char* samplerNames[4] = {"uTex0", "uTex1", "uTex2", "uTex3"};
  for (int i = 0; i < 4; ++i) glUniform1i(glGetUniformLocation(program, samplerNames[i]), i);
}

std::string ProgramConstants(const ProgramKey& k) {
  static const char* const names[9] = {"uHasTex",    "uCoordIndex", "uKeyOn",     "uColorOp",  "uColorArg1",
                                       "uColorArg2", "uAlphaOp",    "uAlphaArg1", "uAlphaArg2"};
  std::string out;
  for (int n = 0; n < 9; ++n) {
    out += std::string("const int ") + names[n] + "[4] = int[4](";
    for (int i = 0; i < 4; ++i) out += std::to_string(k.values[n][i]) + (i < 3 ? ", " : ");\n");
  }
  out += "const int uAlphaTest = " + std::to_string(k.alphaTest) + ";\n";
  out += "const int uAlphaFunc = " + std::to_string(k.alphaFunc) + ";\n";
  return out;
}

const Device::Impl::Program* Device::Impl::ProgramFor(const ProgramKey& key) {
  for (const Program& p : programs) {
    if (p.key == key) return &p;
  }
  const GLuint program = CompileProgram(key.flat != 0, ProgramConstants(key));
  if (program == 0) return nullptr;
  Program p{key, program, {}};
  p.uniforms.Find(program);
  programs.push_back(p);
  return &programs.back();
}

Device::Impl::SurfaceTarget& Device::Impl::Add(dd::Surface* surface) {
  SurfaceTarget t{surface, surface->Width(), surface->Height(), 0, 0, nullptr, 0, false, true, false, true, {}};
  t.content.stamp = NextContentStamp();
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  surfaceTargets.push_back(t);
  return surfaceTargets.back();
}

void Device::Impl::Delete(SurfaceTarget& t) {
  glDeleteFramebuffers(1, &t.framebuffer);
  glDeleteTextures(1, &t.texture);
  glDeleteTextures(1, &t.depth);
}

Device::Impl::~Impl() {
  for (auto& t : surfaceTargets) Delete(t);
  glDeleteSamplers(kStages, samplers);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  glDeleteVertexArrays(1, &vao);
  for (const Program& p : programs) glDeleteProgram(p.program);
}

bool Device::HoldsNewerPixels(const dd::Surface* surface) const {
  const auto& targets = impl_->surfaceTargets;
  return std::any_of(targets.begin(), targets.end(), [&](const Impl::SurfaceTarget& t) {
    return (t.surface == surface && t.colourOnGpu) || (t.zSurface == surface && t.depthOnGpu);
  });
}

void Device::SyncSurface(dd::Surface* surface, dd::Access access, std::uint32_t fillValue) {
  Impl& s = *impl_;
  const BusyScope busy(owner_);
  for (auto it = s.surfaceTargets.begin(); it != s.surfaceTargets.end();) {
    Impl::SurfaceTarget& t = *it;
    if (t.surface == surface) {
      if (access == dd::Access::kRelease) {
        owner_->BeforePictureChange(t.framebuffer);
        Impl::Delete(t);
        it = s.surfaceTargets.erase(it);
        continue;
      }
      if (access == dd::Access::kFill) {
        // The same fill on the GPU's copy: both sides stay equal without a transfer.
        std::uint8_t rgba[4];
        std::uint8_t raw[4] = {};
        std::memcpy(raw, &fillValue, static_cast<std::size_t>(BytesOf(surface->Format())));
        Converter(surface->Format()).ToRgba(raw, 1, rgba);
        if (surface->Format().maskA == 0) rgba[3] = static_cast<std::uint8_t>(fillValue >> 24);
        // The fill starts a new recorded picture; the GPU keeps the one it holds until the new one is needed.
        SurfaceTarget::Content& c = t.content;
        if (c.recording && c.run > 0) {
          c.list.Truncate(c.run);
          c.previous = std::move(c.list);
          c.previousKnown = true;
        }
        c.list.Clear();
        DrawCommand fill;
        fill.fill = true;
        for (int k = 0; k < 4; ++k) fill.fillRgba[k] = rgba[k] / 255.0f;
        c.list.commands.push_back(fill);
        c.run = 0;
        c.recording = true;
        t.colourOnGpu = false;
        t.colourStale = false;
      } else {
        if (t.colourOnGpu) {
          Resolve(t);
          std::uint8_t* pixels = nullptr;
          int pitch = 0;
          if (surface->Lock(nullptr, dd::kLockWait, &pixels, &pitch) == dd::kOk) {
            ReadPixelsInto(t.framebuffer, pixels, pitch, t.width, t.height, surface->Format());
            surface->Unlock();
            ++owner_->surfaceReadBacks_;
          }
          t.colourOnGpu = false;
        }
        if (access == dd::Access::kChange) {
          // Memory's pixels become the newest picture: no list makes it.
          t.colourStale = true;
          t.content.recording = false;
          t.content.list.Clear();
          t.content.run = 0;
        }
      }
    }
    if (t.zSurface == surface && t.zSurface != nullptr) {
      if (access == dd::Access::kRelease) {
        t.zSurface = nullptr;
        t.depthOnGpu = false;
        t.depthStale = true;
      } else if (access == dd::Access::kFill) {
        // The filled memory goes up when a draw next tests depth: frames that never do pay nothing for it.
        t.depthOnGpu = false;
        t.depthStale = true;
      } else {
        std::uint8_t* depth = nullptr;
        int pitch = 0;
        if (t.depthOnGpu && surface->Lock(nullptr, dd::kLockWait, &depth, &pitch) == dd::kOk) {
          glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
          glPixelStorei(GL_PACK_ALIGNMENT, 2);
          glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 2);
          glReadPixels(0, 0, t.width, t.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth);
          CountGlSubmission();
          glPixelStorei(GL_PACK_ROW_LENGTH, 0);
          surface->Unlock();
        }
        t.depthOnGpu = false;
        if (access == dd::Access::kChange) t.depthStale = true;
      }
    }
    ++it;
  }
}

void Device::ReadBackSurfaces() {
  for (auto& t : impl_->surfaceTargets) {
    if (t.colourOnGpu) SyncSurface(t.surface, dd::Access::kRead, 0);
    if (t.zSurface != nullptr && t.depthOnGpu) SyncSurface(t.zSurface, dd::Access::kRead, 0);
  }
}

void Device::ResolveAll() {
  for (auto& t : impl_->surfaceTargets) Resolve(t);
}

// The GPU's picture and the recorded one share a first and a last run of commands, and only the box of the commands
// between them can differ: the recorded commands run again inside that box alone. When the GPU's picture is the
// start of the recorded one, only the commands after it run; when it is the whole of it, nothing does.
void Device::Resolve(SurfaceTarget& t) {
  SurfaceTarget::Content& c = t.content;
  const CommandList& list = c.list;
  const std::size_t m = list.commands.size();
  if (!c.recording || c.run == m) return;
  std::size_t from = 0;
  int clip[4] = {0, 0, t.width, t.height};
  bool cut = false;
  if (c.run > 0) {
    from = c.run;
  } else if (c.previousKnown) {
    const CommandList& old = c.previous;
    const std::size_t n = old.commands.size();
    std::size_t p = 0;
    while (p < n && p < m && list.Same(p, old, p)) ++p;
    if (p == n) {
      from = n;
    } else {
      std::size_t q = 0;
      while (q < n - p && q < m - p && list.Same(m - 1 - q, old, n - 1 - q)) ++q;
      int box[4] = {t.width, t.height, 0, 0};
      auto add = [&](const DrawCommand& command) {
        int b[4];
        ChangedBox(command, t.width, t.height, b);
        if (b[2] <= b[0] || b[3] <= b[1]) return;
        box[0] = std::min(box[0], b[0]);
        box[1] = std::min(box[1], b[1]);
        box[2] = std::max(box[2], b[2]);
        box[3] = std::max(box[3], b[3]);
      };
      for (std::size_t k = p; k < n - q; ++k) add(old.commands[k]);
      for (std::size_t k = p; k < m - q; ++k) add(list.commands[k]);
      if (box[2] <= box[0] || box[3] <= box[1]) {
        from = m;
      } else {
        clip[0] = box[0];
        clip[1] = box[1];
        clip[2] = box[2] - box[0];
        clip[3] = box[3] - box[1];
        cut = true;
      }
    }
  }
  if (from < m) {
    owner_->BeforePictureChange(t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, t.width, t.height);
    glDisable(GL_DEPTH_TEST);
    // The box the new picture can differ from the old one in: the cut, else the boxes of the commands run.
    int changed[4] = {clip[0], clip[1], clip[0] + clip[2], clip[1] + clip[3]};
    if (!cut && from > 0) {
      changed[0] = t.width;
      changed[1] = t.height;
      changed[2] = changed[3] = 0;
    }
    for (std::size_t k = from; k < m; ++k) {
      const DrawCommand& command = list.commands[k];
      int b[4];
      ChangedBox(command, t.width, t.height, b);
      // A command that changes nothing inside the box need not run.
      if (cut && (std::min(b[2], clip[0] + clip[2]) <= std::max(b[0], clip[0]) ||
                  std::min(b[3], clip[1] + clip[3]) <= std::max(b[1], clip[1])))
        continue;
      if (!cut && from > 0 && b[2] > b[0] && b[3] > b[1]) {
        changed[0] = std::min(changed[0], b[0]);
        changed[1] = std::min(changed[1], b[1]);
        changed[2] = std::max(changed[2], b[2]);
        changed[3] = std::max(changed[3], b[3]);
      }
      const std::uint8_t* bytes = list.bytes.data();
      Run(command, bytes + command.vertexOffset, reinterpret_cast<const std::uint16_t*>(bytes + command.indexOffset),
          t.width, t.height, cut ? clip : nullptr);
    }
    // A picture drawn whole from an unknown one differs anywhere.
    const bool known = cut || from > 0;
    c.base = known ? c.stamp : 0;
    for (int k = 0; k < 4; ++k) c.changed[k] = std::max(changed[k], 0);
    if (changed[2] <= changed[0] || changed[3] <= changed[1])
      c.changed[0] = c.changed[1] = c.changed[2] = c.changed[3] = 0;
    c.stamp = NextContentStamp();
  }
  c.run = m;
  c.previous.Clear();
  c.previousKnown = false;
}

void Device::Flip(dd::Surface* const* ring, int count) {
  Impl& s = *impl_;
  bool known = false, sameSize = true;
  for (int i = 0; i < count; ++i) {
    known = known || s.Find(ring[i]) != nullptr;
    sameSize = sameSize && ring[i]->Width() == ring[0]->Width() && ring[i]->Height() == ring[0]->Height();
  }
  if (!known) return;
  if (!sameSize) {
    // Buffers that cannot trade textures: the drawing comes back into memory and moves there.
    for (int i = 0; i < count; ++i) SyncSurface(ring[i], dd::Access::kChange, 0);
    return;
  }
  // Every buffer gets a target, so each has a colour texture to pass on, with its picture up to date.
  for (int i = 0; i < count; ++i) {
    if (s.Find(ring[i]) == nullptr) s.Add(ring[i]);
  }
  for (int i = 0; i < count; ++i) Resolve(*s.Find(ring[i]));
  std::vector<Impl::SurfaceTarget*> targets(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) targets[static_cast<std::size_t>(i)] = s.Find(ring[i]);
  // Each buffer takes the next one's colour texture and which side was newer; the framebuffers (with the Z
  // surface's depth texture attached to the back buffer's) stay with their surfaces.
  const std::uint32_t firstTexture = targets.front()->texture;
  const bool firstOnGpu = targets.front()->colourOnGpu, firstStale = targets.front()->colourStale;
  SurfaceTarget::Content firstContent = std::move(targets.front()->content);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SurfaceTarget* next = i + 1 < targets.size() ? targets[i + 1] : nullptr;
    targets[i]->texture = next != nullptr ? next->texture : firstTexture;
    targets[i]->colourOnGpu = next != nullptr ? next->colourOnGpu : firstOnGpu;
    targets[i]->colourStale = next != nullptr ? next->colourStale : firstStale;
    targets[i]->content = next != nullptr ? std::move(next->content) : std::move(firstContent);
  }
  for (Impl::SurfaceTarget* t : targets) {
    owner_->BeforePictureChange(t->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
  }
}

// Makes the target's framebuffer current, bringing the target's memory pixels to the GPU the first time in a scene.
Result Device::BindTarget() {
  Impl& s = *impl_;
  if (target_.texture != nullptr) {
    Texture* t = target_.texture;
    if (t->lost_) return dd::kErrSurfaceLost;
    if (t->glFramebuffer_ == 0) {
      glGenFramebuffers(1, &t->glFramebuffer_);
      glBindFramebuffer(GL_FRAMEBUFFER, t->glFramebuffer_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glTexture_, 0);
    }
    // The attached Z surface, as a depth texture of the framebuffer.
    dd::Surface* z = t->DepthSurface();
    if (z != t->depthSurface_) {
      glBindFramebuffer(GL_FRAMEBUFFER, t->glFramebuffer_);
      if (z != nullptr && t->glDepth_ == 0) {
        glGenTextures(1, &t->glDepth_);
        glBindTexture(GL_TEXTURE_2D, t->glDepth_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, t->width_, t->height_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
      }
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, z != nullptr ? t->glDepth_ : 0, 0);
      t->depthSurface_ = z;
      t->depthOnGpu_ = false;
      t->depthStale_ = true;
    }
    if (t->uploadPending_) {
      UploadPixels(t->glTexture_, t->pixels_.data(), t->pitch_, t->width_, t->height_, t->format_, false);
      t->uploadPending_ = false;
    }
    s.targetFramebuffer = t->glFramebuffer_;
    s.targetZ = z;
    s.targetDepth = t->glDepth_;
    s.targetWidth = t->width_;
    s.targetHeight = t->height_;
  } else {
    dd::Surface* surface = target_.surface;
    Impl::SurfaceTarget* it = s.Find(surface);
    if (it == nullptr) it = &s.Add(surface);
    // The attached Z surface, as a depth texture of the framebuffer.
    dd::Surface* z = ZSurfaceOf(surface);
    if (z != it->zSurface) {
      glBindFramebuffer(GL_FRAMEBUFFER, it->framebuffer);
      if (z != nullptr && it->depth == 0) {
        glGenTextures(1, &it->depth);
        glBindTexture(GL_TEXTURE_2D, it->depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, it->width, it->height, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
      }
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, z != nullptr ? it->depth : 0, 0);
      it->zSurface = z;
      it->depthOnGpu = false;
      it->depthStale = true;
    }
    if (it->colourStale) {
      std::uint8_t* pixels = nullptr;
      int pitch = 0;
      if (surface->Lock(nullptr, dd::kLockReadOnly, &pixels, &pitch) != dd::kOk) return dd::kErrSurfaceLost;
      owner_->BeforePictureChange(it->framebuffer);
      UploadPixels(it->texture, pixels, pitch, it->width, it->height, surface->Format(), false);
      surface->Unlock();
      it->colourStale = false;
      it->content = SurfaceTarget::Content{};
      it->content.stamp = NextContentStamp();
      ++owner_->surfaceUploads_;
    }
    s.targetZ = z;
    s.targetDepth = it->depth;
    s.targetFramebuffer = it->framebuffer;
    s.targetWidth = it->width;
    s.targetHeight = it->height;
  }
  targetUploaded_ = true;
  const PixelFormat& targetFormat = target_.texture != nullptr ? target_.texture->format_ : target_.surface->Format();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, targetFormat.maskA != 0 ? GL_TRUE : GL_FALSE);
  glBindFramebuffer(GL_FRAMEBUFFER, s.targetFramebuffer);
  glViewport(0, 0, s.targetWidth, s.targetHeight);
  return dd::kOk;
}

// Writes what the GPU drew into a texture target back into its memory pixels. A surface target's drawing stays on
// the GPU until its memory is read or changed (SyncSurface).
void Device::ReadBackTarget() {
  if (!targetUploaded_) return;
  const BusyScope busy(owner_);
  targetUploaded_ = false;
  if (target_.texture != nullptr) ReadBack(target_.texture);
  targetUploaded_ = false;
}

void Device::ReadBack(Texture* texture) {
  if (!texture->drawnOnGpu_ || texture->glFramebuffer_ == 0) return;
  ReadPixelsInto(texture->glFramebuffer_, texture->pixels_.data(), texture->pitch_, texture->width_, texture->height_,
                 texture->format_);
  texture->drawnOnGpu_ = false;
  texture->uploadPending_ = false;
  if (target_.texture == texture) targetUploaded_ = true;
}

// What a draw that runs at once sets up on the way: the surface target it draws into (null for a texture target).
struct Device::DrawSetup {
  SurfaceTarget* surfaceTarget = nullptr;
};

// A draw into a surface target that is recording its picture (see SurfaceTarget::Content) and tests no depth is
// recorded and runs when the picture is needed; any other draw runs at once.
Result Device::Draw(PrimitiveType type, std::uint32_t fvf, const void* vertices, int vertexCount,
                    const std::uint16_t* indices, int indexCount) {
  const GlScope gl;
  const Result valid = CheckDraw(type, fvf, vertices, vertexCount, indices, indexCount);
  if (valid != dd::kOk) return valid;
  if (!gl.ok()) return kErrInvalidDevice;
  const BusyScope busy(owner_);
  Impl& s = *impl_;
  DrawCommand command;
  Describe(&command, type, fvf, vertices, vertexCount, indices != nullptr ? indexCount : 0);
  if (target_.texture == nullptr) {
    SurfaceTarget* t = s.Find(target_.surface);
    if (t == nullptr) t = &s.Add(target_.surface);
    const bool depth = ZSurfaceOf(target_.surface) != nullptr && s.renderStates[kRsZEnable] != 0;
    if (t->content.recording && !depth) {
      CommandList& list = t->content.list;
      const auto* v = static_cast<const std::uint8_t*>(vertices);
      command.vertexOffset = list.bytes.size();
      list.bytes.insert(list.bytes.end(), v, v + static_cast<std::ptrdiff_t>(vertexCount) * VertexSize(fvf));
      command.indexOffset = list.bytes.size();
      if (indices != nullptr) {
        const auto* i = reinterpret_cast<const std::uint8_t*>(indices);
        list.bytes.insert(list.bytes.end(), i, i + static_cast<std::ptrdiff_t>(indexCount) * 2);
      }
      for (const DrawCommand::Stage& stage : command.stages) {
        if (stage.texture != nullptr) stage.texture->sampledInBatch_ = owner_->batch_;
      }
      owner_->batchWaiting_ = true;
      list.commands.push_back(command);
      t->colourOnGpu = true;
      ++drawCalls_;
      return dd::kOk;
    }
    Resolve(*t);
  } else {
    target_.texture->BeforeChange();
  }
  const Result bound = BindTarget();
  if (bound != dd::kOk) return bound;
  DrawSetup setup;
  SetDepthTest(&setup);
  if (setup.surfaceTarget != nullptr) owner_->BeforePictureChange(setup.surfaceTarget->framebuffer);
  if (!Run(command, vertices, indices, s.targetWidth, s.targetHeight, nullptr)) return kErrInvalidDevice;
  // The target's GPU copy is now the newer one; a surface target's picture is no longer its recorded list's.
  if (target_.texture != nullptr) target_.texture->drawnOnGpu_ = true;
  if (SurfaceTarget* t = setup.surfaceTarget; t != nullptr) {
    t->colourOnGpu = true;
    t->content = SurfaceTarget::Content{};
    t->content.stamp = NextContentStamp();
  }
  ++drawCalls_;
  return dd::kOk;
}

// Stages: textures by content, samplers, operations (the cascade ends at the first disabled colour operation); the
// program's constants; blending; the viewport, which clips pre-transformed vertices; the vertices' box.
void Device::Describe(DrawCommand* command, PrimitiveType type, std::uint32_t fvf, const void* vertices,
                      int vertexCount, int indexCount) const {
  const Impl& s = *impl_;
  const std::uint32_t* rs = s.renderStates;
  DrawCommand& c = *command;
  ProgramKey& key = c.key;
  key.flat = rs[kRsShadeMode] == kShadeGouraud ? 0 : 1;
  for (int i = 0; i < kStages; ++i) {
    Texture* t = s.textures[i];
    const std::uint32_t* st = s.stageStates[i];
    const bool has = t != nullptr && !t->lost_;
    key.values[0][i] = has ? 1 : 0;
    key.values[1][i] = static_cast<std::int32_t>(st[kTssTexCoordIndex] & 1);
    const StageState order[6] = {kTssColorOp, kTssColorArg1, kTssColorArg2, kTssAlphaOp, kTssAlphaArg1, kTssAlphaArg2};
    for (int k = 0; k < 6; ++k) key.values[3 + k][i] = static_cast<std::int32_t>(st[order[k]]);
    if (!has) continue;
    DrawCommand::Stage& stage = c.stages[i];
    stage.texture = t;
    stage.content = t->content_;
    stage.magFilter = st[kTssMagFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST;
    stage.minFilter = st[kTssMinFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST;
    stage.wrap = st[kTssAddress] == kAddressWrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    if (rs[kRsColorKeyEnable] != 0 && t->hasKey_) {
      key.values[2][i] = 1;
      std::uint8_t rgba[4];
      std::uint8_t raw[4] = {};
      std::memcpy(raw, &t->key_, static_cast<std::size_t>(BytesOf(t->format_)));
      Converter(t->format_).ToRgba(raw, 1, rgba);
      for (int k = 0; k < 3; ++k) c.colourKeys[i * 3 + k] = rgba[k] / 255.0f;
    }
  }
  key.alphaTest = rs[kRsAlphaTestEnable] != 0 ? 1 : 0;
  key.alphaFunc = key.alphaTest != 0 ? static_cast<std::int32_t>(rs[kRsAlphaFunc]) : 0;
  c.factor = rs[kRsTextureFactor];
  c.alphaRef = rs[kRsAlphaRef] & 0xFF;
  if (rs[kRsAlphaBlendEnable] != 0) {
    c.blend = 1;
    c.srcBlend = BlendFactor(rs[kRsSrcBlend]);
    c.destBlend = BlendFactor(rs[kRsDestBlend]);
  }
  const bool toTexture = target_.texture != nullptr;
  const int width = toTexture ? target_.texture->width_ : target_.surface->Width();
  const int height = toTexture ? target_.texture->height_ : target_.surface->Height();
  const Viewport& vp = s.viewport;
  if (vp.width != 0 && vp.height != 0) {
    c.scissor[0] = static_cast<std::int32_t>(vp.x);
    c.scissor[1] = static_cast<std::int32_t>(vp.y);
    c.scissor[2] = static_cast<std::int32_t>(vp.width);
    c.scissor[3] = static_cast<std::int32_t>(vp.height);
  } else {
    c.scissor[2] = width;
    c.scissor[3] = height;
  }
  c.alphaWrite = (toTexture ? target_.texture->format_ : target_.surface->Format()).maskA != 0;
  c.type = type;
  c.fvf = fvf;
  c.vertexCount = vertexCount;
  c.indexCount = indexCount;
  // The box of the positions (the first two floats of each vertex). A position that is not a number spreads the box
  // over everything.
  const int stride = VertexSize(fvf);
  float box[4] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (int i = 0; i < vertexCount; ++i) {
    float xy[2];
    std::memcpy(xy, static_cast<const std::uint8_t*>(vertices) + static_cast<std::ptrdiff_t>(i) * stride, sizeof xy);
    if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) {
      box[0] = box[1] = std::numeric_limits<float>::lowest();
      box[2] = box[3] = std::numeric_limits<float>::max();
      break;
    }
    box[0] = std::min(box[0], xy[0]);
    box[1] = std::min(box[1], xy[1]);
    box[2] = std::max(box[2], xy[0]);
    box[3] = std::max(box[3], xy[1]);
  }
  std::copy(std::begin(box), std::end(box), c.bounds);
}

// Runs a command on the bound framebuffer: a fill, or the stages' textures (brought to the GPU first when their
// memory changed), the program and its constants, blending, the scissor and the vertices. False when the stage
// program does not compile.
bool Device::Run(const DrawCommand& c, const void* vertices, const std::uint16_t* indices, int width, int height,
                 const int* clip) {
  Impl& s = *impl_;
  if (c.fill) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (clip != nullptr) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(clip[0], clip[1], clip[2], clip[3]);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glClearColor(c.fillRgba[0], c.fillRgba[1], c.fillRgba[2], c.fillRgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // Wait for the clear: the draws after it then start on an idle rasteriser, as they did after an upload. Left
    // queued, a software rasteriser (llvmpipe) bins every following draw behind it and a frame of small draws costs
    // ten times as much.
    glFinish();
    CountGlSubmission();
    ++runCommands_;
    return true;
  }
  int box[4] = {c.scissor[0], c.scissor[1], c.scissor[0] + c.scissor[2], c.scissor[1] + c.scissor[3]};
  if (clip != nullptr) {
    box[0] = std::max(box[0], clip[0]);
    box[1] = std::max(box[1], clip[1]);
    box[2] = std::min(box[2], clip[0] + clip[2]);
    box[3] = std::min(box[3], clip[1] + clip[3]);
    if (box[2] <= box[0] || box[3] <= box[1]) return true;
  }
  for (int i = 0; i < kStages; ++i) {
    const DrawCommand::Stage& stage = c.stages[i];
    Texture* t = stage.texture;
    glActiveTexture(GL_TEXTURE0 + i);
    if (t == nullptr) {
      glBindTexture(GL_TEXTURE_2D, 0);
      continue;
    }
    if (t->drawnOnGpu_ && t != target_.texture) ReadBack(t);
    if (t->uploadPending_) {
      UploadPixels(t->glTexture_, t->pixels_.data(), t->pitch_, t->width_, t->height_, t->format_, false);
      t->uploadPending_ = false;
    }
    glBindTexture(GL_TEXTURE_2D, t->glTexture_);
    glSamplerParameteri(s.samplers[i], GL_TEXTURE_MAG_FILTER, stage.magFilter);
    glSamplerParameteri(s.samplers[i], GL_TEXTURE_MIN_FILTER, stage.minFilter);
    glSamplerParameteri(s.samplers[i], GL_TEXTURE_WRAP_S, stage.wrap);
    glSamplerParameteri(s.samplers[i], GL_TEXTURE_WRAP_T, stage.wrap);
    glBindSampler(static_cast<GLuint>(i), s.samplers[i]);
  }
  const Impl::Program* program = s.ProgramFor(c.key);
  if (program == nullptr) return false;
  const ProgramUniforms& u = program->uniforms;
  glUseProgram(program->program);
  glUniform2f(u.targetSize, static_cast<float>(width), static_cast<float>(height));
  glUniform3fv(u.key, kStages, c.colourKeys);
  const std::uint32_t f = c.factor;
  glUniform4f(u.factor, ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
              ((f >> 24) & 0xFF) / 255.0f);
  glUniform1f(u.alphaRef, static_cast<float>(c.alphaRef));
  if (c.blend != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(c.srcBlend, c.destBlend);
  } else {
    glDisable(GL_BLEND);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, c.alphaWrite ? GL_TRUE : GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(box[0], box[1], box[2] - box[0], box[3] - box[1]);
  BindVertices(c.fvf, vertices, c.vertexCount);
  if (c.indexCount > 0) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.indexCount) * 2, indices, GL_STREAM_DRAW);
    glDrawElements(GlPrimitive(c.type), c.indexCount, GL_UNSIGNED_SHORT, nullptr);
  } else {
    glDrawArrays(GlPrimitive(c.type), 0, c.vertexCount);
  }
  ++runCommands_;
  return true;
}

// The depth test, on a target with a Z surface: the Z surface's memory goes up first when it changed there.
void Device::SetDepthTest(DrawSetup* setup) {
  Impl& s = *impl_;
  const std::uint32_t* rs = s.renderStates;
  Impl::SurfaceTarget* surfaceTarget = target_.texture == nullptr ? s.Find(target_.surface) : nullptr;
  setup->surfaceTarget = surfaceTarget;
  // Which side of the target's depth is newer: kept by the surface target, or by the texture.
  bool* depthStale = nullptr;
  bool* depthOnGpu = nullptr;
  if (target_.texture != nullptr) {
    depthStale = &target_.texture->depthStale_;
    depthOnGpu = &target_.texture->depthOnGpu_;
  } else if (surfaceTarget != nullptr) {
    depthStale = &surfaceTarget->depthStale;
    depthOnGpu = &surfaceTarget->depthOnGpu;
  }
  if (s.targetZ != nullptr && depthStale != nullptr && rs[kRsZEnable] != 0) {
    std::uint8_t* depth = nullptr;
    int pitch = 0;
    if (*depthStale && s.targetZ->Lock(nullptr, dd::kLockReadOnly, &depth, &pitch) == dd::kOk) {
      glBindTexture(GL_TEXTURE_2D, s.targetDepth);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 2);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.targetWidth, s.targetHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                      depth);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      s.targetZ->Unlock();
      *depthStale = false;
    }
    if (rs[kRsZWriteEnable] != 0) *depthOnGpu = true;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(DepthFunc(rs[kRsZFunc]));
    glDepthMask(rs[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
}

// The vertices into the vertex buffer, and the attributes of the format: position, diffuse and specular colours
// (white and black when the format has none), up to two texture coordinate sets.
void Device::BindVertices(std::uint32_t fvf, const void* vertices, int vertexCount) {
  const Impl& s = *impl_;
  const int stride = VertexSize(fvf);
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * stride, vertices, GL_STREAM_DRAW);
  std::uintptr_t offset = 0;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  offset += 16;
  auto colourAttribute = [&](GLuint location, std::uint32_t bit, float fallback) {
    if ((fvf & bit) != 0) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offset));
      offset += 4;
    } else {
      glDisableVertexAttribArray(location);
      glVertexAttrib4f(location, fallback, fallback, fallback, fallback);
    }
  };
  colourAttribute(1, kFvfDiffuse, 1.0f);
  colourAttribute(2, kFvfSpecular, 0.0f);
  const std::uint32_t texCount = (fvf >> 8) & 0xF;
  for (GLuint k = 0; k < 2; ++k) {
    if (k < texCount) {
      glEnableVertexAttribArray(3 + k);
      glVertexAttribPointer(3 + k, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
      offset += 8;
    } else {
      glDisableVertexAttribArray(3 + k);
      glVertexAttrib4f(3 + k, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
}

// ---- Direct3D ---------------------------------------------------------------------------------------------------

// A copy on the GPU of a shown picture, kept while the primary that shows it may still need its pixels.
// Until its source's picture changes the copy is not made: it reads the source (see Direct3D::BeforePictureChange).
struct Direct3D::Snapshot {
  int width = 0, height = 0;
  std::uint64_t content = 0;  // the picture: its source's content stamp and rectangle (0: none)
  Rect rect{};
  GLuint source = 0;  // while nonzero, the framebuffer of the source, which still holds the picture (a whole one)
  GLuint texture = 0, framebuffer = 0;
  std::weak_ptr<bool> owner;       // expired once the Direct3D object (and its context) is gone
  std::vector<std::uint8_t> kept;  // the pixels, read before the object went while something still held them
  // Writes the pixels, or those of `part` (rows `pitch` bytes apart); false when they cannot be read.
  bool Read(std::uint8_t* pixels, int pitch, const Rect* part = nullptr) const {
    const Rect r = part != nullptr ? *part : Rect{0, 0, width, height};
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!kept.empty()) {
      const std::size_t row = static_cast<std::size_t>(width) * 4;
      for (int y = 0; y < h; ++y) {
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                    kept.data() + static_cast<std::size_t>(r.top + y) * row + static_cast<std::size_t>(r.left) * 4,
                    static_cast<std::size_t>(w) * 4);
      }
      return true;
    }
    const GlScope context;
    if (owner.expired() || !context.ok()) {
      ZeroRows(pixels, pitch, w, h);
      return false;
    }
    ReadPixelsInto(source != 0 ? source : framebuffer, pixels, pitch, w, h, dd::RgbFormat(32), r.left, r.top);
    return true;
  }
  // Copies the picture from the source on the GPU. It runs in the middle of a draw too (the draw's target is the
  // source, already bound): the framebuffer and texture bindings are left as they were, and the scissor test and the
  // colour mask are set again by every draw.
  void Copy() {
    GLint drawBound = 0, readBound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBound);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBound);
    if (texture == 0) {
      GLint textureBound = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureBound);
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureBound));
      glGenFramebuffers(1, &framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(rect.left, rect.top, rect.right, rect.bottom, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBound));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBound));
    source = 0;
  }
  ~Snapshot() {
    if (owner.expired()) return;
    const GlScope gl;
    if (!gl.ok()) return;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  }
};

Direct3D::~Direct3D() {
  dd::SetBeforeReadHook(nullptr);
  dd::SetHoldHook(nullptr);
  dd::SetFlipHook(nullptr);
  const GlScope gl;
  busy_ = true;
  for (auto& device : devices_) device->ReadBackSurfaces();
  // Shown pictures still held (by a primary, by the headless framebuffer) come into memory while the context is here.
  for (const auto& snapshot : snapshots_) {
    if (snapshot.use_count() == 1 || !gl.ok()) continue;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(snapshot->width) * snapshot->height * 4);
    if (snapshot->Read(pixels.data(), snapshot->width * 4)) snapshot->kept = std::move(pixels);
  }
  snapshots_.clear();
  alive_.reset();
  devices_.clear();
  textures_.clear();
}

Result Direct3D::CreateDevice(DeviceGuid guid, dd::Surface* target, Device** out) {
  const GlScope gl;
  if (guid != DeviceGuid::kHal && guid != DeviceGuid::kTnLHal) return dd::kErrInvalidParams;
  if (target == nullptr || out == nullptr) return dd::kErrInvalidParams;
  if (!gl.ok()) return kErrInvalidDevice;
  std::unique_ptr<Device> device(new Device());
  device->owner_ = this;
  device->impl_ = std::make_unique<Device::Impl>();
  Device::Impl& s = *device->impl_;
  // The default stage program must compile here, or the context cannot run the device at all.
  if (s.ProgramFor(ProgramKey{}) == nullptr) return kErrInvalidDevice;
  glGenVertexArrays(1, &s.vao);
  glGenBuffers(1, &s.vbo);
  glGenBuffers(1, &s.ibo);
  glGenSamplers(kStages, s.samplers);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  s.SetDefaultStates(*target);
  device->target_ = RenderTarget{target, nullptr};
  *out = device.get();
  devices_.push_back(std::move(device));
  return dd::kOk;
}

Result Direct3D::CreateTexture(int width, int height, const PixelFormat& format, Texture** out, bool systemMemory) {
  const GlScope gl;
  if (out == nullptr || width <= 0 || height <= 0 || width > kMaxTextureLength || height > kMaxTextureLength)
    return dd::kErrInvalidParams;
  const auto& formats = TextureFormats();
  if (std::none_of(formats.begin(), formats.end(), [&](const PixelFormat& f) { return SameFormat(f, format); }))
    return dd::kErrInvalidParams;
  if (!gl.ok()) return kErrInvalidDevice;
  if (systemMemory && systemMemoryTexturesFail_) return dd::kErrOutOfMemory;
  std::unique_ptr<Texture> t(new Texture());
  t->owner_ = this;
  t->systemMemory_ = systemMemory;
  t->width_ = width;
  t->height_ = height;
  t->format_ = format;
  t->pitch_ = (width * BytesOf(format) + 3) & ~3;
  t->pixels_.assign(static_cast<std::size_t>(t->pitch_) * height, 0);
  t->content_ = NextContentStamp();
  glGenTextures(1, &t->glTexture_);
  glBindTexture(GL_TEXTURE_2D, t->glTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  SetAlphaSwizzle(t->glTexture_, format);
  *out = t.get();
  textures_.push_back(std::move(t));
  return dd::kOk;
}

bool Direct3D::FlushDrawsInto(const dd::Surface* surface) {
  auto drawsInto = [&](const std::unique_ptr<Device>& d) {
    if (d->target_.texture != nullptr) return d->target_.texture->DepthSurface() == surface;
    return d->target_.surface != nullptr &&
           (d->target_.surface == surface || ZSurfaceOf(d->target_.surface) == surface);
  };
  if (!beforeReadBack_ || std::none_of(devices_.begin(), devices_.end(), drawsInto)) return false;
  beforeReadBack_();
  return true;
}

void Direct3D::ReadBackDrawnSurface(dd::Surface* surface, dd::Access access, std::uint32_t fillValue) {
  // The device's own locks (its uploads and read-backs, inside the flush too) need nothing.
  if (busy_) return;
  const BusyScope busy(this);
  // Draws still batched for the surface go to the device first (they may be its first).
  if (access != dd::Access::kRelease) FlushDrawsInto(surface);
  auto knows = [&](const std::unique_ptr<Device>& d) {
    const auto& targets = d->impl_->surfaceTargets;
    return std::any_of(targets.begin(), targets.end(), [&](const Device::Impl::SurfaceTarget& t) {
      return t.surface == surface || (t.zSurface != nullptr && t.zSurface == surface);
    });
  };
  // Textures with the surface as their Z surface: attached, or standing behind their depth texture.
  auto depthOf = [&](const std::unique_ptr<Texture>& t) {
    return t->attached_ == surface || t->depthSurface_ == surface;
  };
  const bool textureDepth = std::any_of(textures_.begin(), textures_.end(), depthOf);
  if (access == dd::Access::kRelease) {
    for (auto& t : textures_) {
      if (t->attached_ == surface) t->attached_ = nullptr;
    }
  }
  if (!textureDepth && std::none_of(devices_.begin(), devices_.end(), knows)) return;
  // A read, fill or change of pixels that memory already holds only updates the devices' notes: no GL call, so no
  // context switch (callers that read a surface pixel by pixel would pay two for each pixel).
  const auto holds = [&](const std::unique_ptr<Device>& d) { return d->HoldsNewerPixels(surface); };
  if (!textureDepth && access != dd::Access::kRelease && std::none_of(devices_.begin(), devices_.end(), holds)) {
    for (auto& device : devices_) device->SyncSurface(surface, access, fillValue);
    return;
  }
  const GlScope gl;
  if (!gl.ok()) return;
  for (auto& device : devices_) device->SyncSurface(surface, access, fillValue);
  if (textureDepth) {
    for (auto& t : textures_) {
      if (depthOf(t)) t->SyncDepth(surface, access, fillValue);
    }
  }
}

std::shared_ptr<dd::HeldPicture> Direct3D::HoldShown(dd::Surface* source, const Rect& rect, bool lasting) {
  if (busy_) return nullptr;
  {
    const BusyScope busy(this);
    FlushDrawsInto(source);
  }
  SurfaceTarget* target = nullptr;
  Device* drawer = nullptr;
  for (auto& device : devices_) {
    SurfaceTarget* t = device->impl_->Find(source);
    if (t != nullptr && t->colourOnGpu) {
      target = t;
      drawer = device.get();
    }
  }
  if (target == nullptr) return nullptr;
  const GlScope gl;
  if (gl.ok()) {
    const BusyScope busy(this);
    drawer->Resolve(*target);
  }
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!gl.ok() || w <= 0 || h <= 0 || rect.left < 0 || rect.top < 0 || rect.right > target->width ||
      rect.bottom > target->height) {
    // Nothing shows the GPU's copy: memory gets the drawing.
    ReadBackDrawnSurface(source, dd::Access::kRead, 0);
    return nullptr;
  }
  ++gpuPresents_;
  auto held = std::make_shared<dd::HeldPicture>();
  held->width = w;
  held->height = h;
  // The picture's content: the source's stamp names a whole picture; part of one goes unnamed.
  const bool whole = w == target->width && h == target->height;
  held->content = whole ? target->content.stamp : 0;
  const SurfaceTarget::Content& c = target->content;
  if (whole && c.base != 0) {
    held->base = c.base;
    held->changed = Rect{c.changed[0], c.changed[1], c.changed[2], c.changed[3]};
  }
  if (!lasting && w == target->width && h == target->height) {
    // Shown as it is, for the present's length: nothing draws into it before that ends.
    held->handle = target->framebuffer;
    held->read = [this, framebuffer = target->framebuffer, w, h](std::uint8_t* pixels, int pitch) {
      const GlScope context;
      if (!context.ok()) return ZeroRows(pixels, pitch, w, h);
      ReadPixelsInto(framebuffer, pixels, pitch, w, h, dd::RgbFormat(32));
      ++surfaceReadBacks_;
    };
    held->readPart = [this, framebuffer = target->framebuffer](const Rect& part, std::uint8_t* pixels, int pitch) {
      const int pw = part.right - part.left, ph = part.bottom - part.top;
      const GlScope context;
      if (!context.ok()) return ZeroRows(pixels, pitch, pw, ph);
      ReadPixelsInto(framebuffer, pixels, pitch, pw, ph, dd::RgbFormat(32), part.left, part.top);
      ++surfaceReadBacks_;
    };
    return held;
  }
  // The picture is copied on the GPU, so drawing may go on into the source while the copy is shown or kept.
  // The picture is kept as it is while drawing goes on into the source: a free snapshot that holds it already is
  // shown again, else one takes it (copied only when the source's picture changes while something holds it).
  std::shared_ptr<Snapshot> snapshot;
  bool holds = false;
  for (const auto& free : snapshots_) {
    if (free.use_count() != 1 || free->width != w || free->height != h) continue;
    holds = free->content == target->content.stamp && free->rect.left == rect.left && free->rect.top == rect.top;
    if (snapshot == nullptr || holds) snapshot = free;
    if (holds) break;
  }
  if (snapshot == nullptr) {
    std::erase_if(snapshots_, [](const std::shared_ptr<Snapshot>& p) { return p.use_count() == 1; });
    snapshot = std::make_shared<Snapshot>();
    snapshot->width = w;
    snapshot->height = h;
    snapshot->owner = alive_;
    snapshots_.push_back(snapshot);
  }
  if (!holds) {
    snapshot->content = target->content.stamp;
    snapshot->rect = rect;
    snapshot->source = target->framebuffer;
    // Part of the picture is copied at once: a held picture's handle names a framebuffer that holds it alone.
    if (!whole) {
      snapshot->Copy();
    }
  }
  held->handle = snapshot->source != 0 ? snapshot->source : snapshot->framebuffer;
  held->read = [this, snapshot](std::uint8_t* pixels, int pitch) {
    const bool fromGpu = snapshot->kept.empty() && !snapshot->owner.expired();
    if (snapshot->Read(pixels, pitch) && fromGpu) ++surfaceReadBacks_;
  };
  held->readPart = [this, snapshot](const Rect& part, std::uint8_t* pixels, int pitch) {
    const bool fromGpu = snapshot->kept.empty() && !snapshot->owner.expired();
    if (snapshot->Read(pixels, pitch, &part) && fromGpu) ++surfaceReadBacks_;
  };
  return held;
}

void Direct3D::Flip(dd::Surface* const* ring, int count) {
  if (busy_) return;
  const BusyScope busy(this);
  // Draws still batched for a buffer go to the device first.
  for (int i = 0; i < count; ++i) {
    if (FlushDrawsInto(ring[i])) break;
  }
  const GlScope gl;
  for (auto& device : devices_) {
    if (gl.ok()) {
      device->Flip(ring, count);
      continue;
    }
    // Without the context what the GPU holds cannot be reached: memory's pixels are all there is.
    for (int i = 0; i < count; ++i) {
      if (SurfaceTarget* t = device->impl_->Find(ring[i])) {
        t->colourOnGpu = false;
        t->colourStale = true;
        t->content = SurfaceTarget::Content{};
      }
    }
  }
}

}  // namespace platform::d3d

namespace platform::d3d {

void Direct3D::RunRecordedDraws() {
  if (!batchWaiting_) return;
  batchWaiting_ = false;
  ++batch_;
  const GlScope gl;
  if (!gl.ok()) return;
  const BusyScope busy(this);
  for (auto& device : devices_) device->ResolveAll();
}

std::uint64_t Direct3D::RunCommands() const {
  std::uint64_t n = 0;
  for (const auto& device : devices_) n += device->runCommands_;
  return n;
}

}  // namespace platform::d3d

namespace platform::d3d {

void Direct3D::BeforePictureChange(std::uint32_t framebuffer) {
  for (const auto& snapshot : snapshots_) {
    if (snapshot->source != framebuffer) continue;
    if (snapshot.use_count() > 1) {
      snapshot->Copy();
    } else {
      snapshot->source = 0;
      snapshot->content = 0;
    }
  }
}

}  // namespace platform::d3d
