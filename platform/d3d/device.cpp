// The device interface's own part: the formats it offers, its states and their checks, enumeration, the memory side
// of textures, and the object's lifetime. What reaches the GPU is in gl_device.cpp.
#include "platform/d3d/d3d.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d/device_internal.h"
#include "platform/d3d/egl_context.h"

namespace platform::d3d {
namespace {

// Tells whether a vertex or index count forms whole primitives of the given type: a line list
// needs pairs and a triangle list triples, so 4 passes for kLineList and 3 fails, while 6 passes
// for kTriangleList and 7 fails.
bool ValidPrimitiveCount(PrimitiveType type, int count) {
  switch (type) {
    case kPointList: return count >= 1;
    case kLineList: return count >= 2 && count % 2 == 0;
    case kLineStrip: return count >= 2;
    case kTriangleList: return count >= 3 && count % 3 == 0;
    case kTriangleStrip:
    case kTriangleFan: return count >= 3;
  }
  // Reached for any type value outside the listed cases, which is then treated as an invalid
  // count.
  return false;
}

}  // namespace

// Built once on first call, so EnumTextureFormats reports these entries in this order every time;
// the entries carrying kPfAlphaPixels are the only ones with a nonzero alpha mask.
const std::array<PixelFormat, 5>& TextureFormats() {
  static const std::array<PixelFormat, 5> formats = {
      PixelFormat{32, dd::kPfRgb, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
      PixelFormat{32, dd::kPfRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
      PixelFormat{32, dd::kPfRgb | dd::kPfAlphaPixels, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
      PixelFormat{32, dd::kPfRgb | dd::kPfAlphaPixels, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
      PixelFormat{32, dd::kPfRgb | dd::kPfAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
  };
  return formats;
}

// Compares only bit count and the four masks, so formats that differ in flags alone count as
// equal; the alpha mask is part of the test.
bool SameFormat(const PixelFormat& a, const PixelFormat& b) {
  return a.bitCount == b.bitCount && a.maskR == b.maskR && a.maskG == b.maskG && a.maskB == b.maskB &&
         a.maskA == b.maskA;
}

// Takes the attached surface as depth only when it has Z-buffer caps, is 16-bit and matches the
// target exactly, so a 320x240 Z surface on a 640x480 target gives null.
dd::Surface* ZSurfaceOf(dd::Surface* target) {
  dd::Surface* z = target != nullptr ? target->AttachedSurface() : nullptr;
  if (z == nullptr || (z->Caps() & dd::kCapsZBuffer) == 0 || z->Format().bitCount != 16 ||
      z->Width() != target->Width() || z->Height() != target->Height())
    return nullptr;
  return z;
}

// Returns the stride in bytes, or 0 for any layout it rejects: 16 bytes for the position, 4 for
// each colour flag and 8 per coordinate set, so diffuse plus two sets gives 16+4+16 = 36.
int VertexSize(std::uint32_t fvf) {
  if ((fvf & kFvfXyzRhw) == 0) return 0;
  // The coordinate-set count sits in bits 8 to 11; more than two sets, any bit above 0xFFF or any
  // bit outside the known flags makes the layout unusable.
  const std::uint32_t texCount = (fvf >> 8) & 0xF;
  if (texCount > 2 || (fvf & ~0xFFFu) != 0 || (fvf & ~(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | 0xF00u)) != 0)
    return 0;
  int size = 16;
  if ((fvf & kFvfDiffuse) != 0) size += 4;
  if ((fvf & kFvfSpecular) != 0) size += 4;
  return size + static_cast<int>(texCount) * 8;
}

// ---- Texture ----------------------------------------------------------------------------------------------------

Result Texture::Lock(const Rect* rect, std::uint32_t, std::uint8_t** pixels, int* pitch) {
  const GlScope gl;
  if (lost_) return dd::kErrSurfaceLost;
  // Only textures outside system memory honour the owner's forced lock failure.
  if (!systemMemory_ && owner_ != nullptr && owner_->textureLockFails_) return dd::kErrSurfaceBusy;
  const Rect r = rect != nullptr ? *rect : Rect{0, 0, width_, height_};
  // An empty rectangle (left equal to right) passes; only negative, inverted or overhanging ones
  // are refused.
  if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.left > r.right || r.top > r.bottom)
    return dd::kErrInvalidRect;
  BeforeChange();
  if (drawnOnGpu_ && owner_ != nullptr) {
    // Every device of the owner reads its GPU drawing back first, so the pointer handed out sees
    // what was drawn.
    for (auto& device : owner_->devices_) device->ReadBack(this);
  }
  // Locks nest; each one needs its own Unlock.
  ++lockCount_;
  *pixels = pixels_.data() + static_cast<std::ptrdiff_t>(r.top) * pitch_ +
            static_cast<std::ptrdiff_t>(r.left) * BytesOf(format_);
  *pitch = pitch_;
  return dd::kOk;
}

Result Texture::Unlock() {
  if (lockCount_ == 0) return dd::kErrNotLocked;
  --lockCount_;
  BeforeChange();
  // Each Unlock marks the memory copy for upload, even while other locks are still open.
  uploadPending_ = true;
  return dd::kOk;
}

Result Texture::Fill(const Rect* rect, std::uint32_t value) {
  const GlScope gl;
  if (lost_) return dd::kErrSurfaceLost;
  BeforeChange();
  Rect r = rect != nullptr ? *rect : Rect{0, 0, width_, height_};
  // The rectangle is clipped to the texture rather than refused, so an overhanging fill writes
  // only the part inside and an inverted one writes nothing.
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width_);
  r.bottom = std::min(r.bottom, height_);
  const int bytes = BytesOf(format_);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = pixels_.data() + static_cast<std::ptrdiff_t>(y) * pitch_;
    // Copies the first BytesOf(format_) bytes of the value's storage into each pixel, 2 bytes for
    // a 16-bit format.
    for (int x = r.left; x < r.right; ++x) std::memcpy(row + static_cast<std::ptrdiff_t>(x) * bytes, &value, bytes);
  }
  uploadPending_ = true;
  // Memory now holds the newest pixels, so later locks and blits skip the read-back.
  drawnOnGpu_ = false;
  return dd::kOk;
}

Result Texture::BltFast(int x, int y, dd::Surface* source, const Rect& rect) {
  const GlScope gl;
  if (lost_) return dd::kErrSurfaceLost;
  if (source == nullptr) return dd::kErrInvalidParams;
  const PixelFormat& f = source->Format();
  // Unlike SameFormat, the alpha mask is ignored here.
  if (f.bitCount != format_.bitCount || f.maskR != format_.maskR || f.maskG != format_.maskG ||
      f.maskB != format_.maskB)
    return dd::kErrUnsupported;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // Only the destination area is bounds-checked here; the source rectangle is left to the source's
  // own Lock.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) return dd::kErrInvalidRect;
  std::uint8_t* src = nullptr;
  int srcPitch = 0;
  // Locking with the rectangle makes src point at its top-left pixel, so rows are copied from
  // offset 0 with the source pitch.
  const Result locked = source->Lock(&rect, dd::kLockWait | dd::kLockReadOnly, &src, &srcPitch);
  if (locked != dd::kOk) return locked;
  BeforeChange();
  if (drawnOnGpu_ && owner_ != nullptr) {
    for (auto& device : owner_->devices_) device->ReadBack(this);
  }
  const int bytes = BytesOf(format_);
  for (int row = 0; row < h; ++row) {
    std::memcpy(pixels_.data() + static_cast<std::ptrdiff_t>(y + row) * pitch_ + static_cast<std::ptrdiff_t>(x) * bytes,
                src + static_cast<std::ptrdiff_t>(row) * srcPitch, static_cast<std::size_t>(w) * bytes);
  }
  source->Unlock();
  uploadPending_ = true;
  return dd::kOk;
}

// Only the low key value is kept; the high one is ignored.
Result Texture::SetColorKey(std::uint32_t low, std::uint32_t) {
  hasKey_ = true;
  key_ = low;
  return dd::kOk;
}

Result Texture::ClearColorKey() {
  hasKey_ = false;
  return dd::kOk;
}

Result Texture::AddAttachedSurface(dd::Surface* surface) {
  // Holds at most one attached surface; a second add fails until the first is deleted.
  if (surface == nullptr || attached_ != nullptr) return dd::kErrInvalidParams;
  attached_ = surface;
  return dd::kOk;
}

Result Texture::DeleteAttachedSurface(dd::Surface* surface) {
  if (surface == nullptr || attached_ != surface) return dd::kErrInvalidParams;
  attached_ = nullptr;
  return dd::kOk;
}

dd::Surface* Texture::DepthSurface() const {
  dd::Surface* z = attached_;
  // The same rule as ZSurfaceOf, measured against the texture's own size.
  if (z == nullptr || (z->Caps() & dd::kCapsZBuffer) == 0 || z->Format().bitCount != 16 || z->Width() != width_ ||
      z->Height() != height_)
    return nullptr;
  return z;
}

Result Texture::IsLost() const { return lost_ ? dd::kErrSurfaceLost : dd::kOk; }

Result Texture::Restore() {
  if (lost_) {
    // A new stamp keeps recorded draws that sampled the old contents from matching the zeroed
    // pixels.
    content_ = NextContentStamp();
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    lost_ = false;
    uploadPending_ = true;
    drawnOnGpu_ = false;
  }
  // Restoring a texture that is not lost changes nothing and still succeeds.
  return dd::kOk;
}

// ---- Device -----------------------------------------------------------------------------------------------------

Device::~Device() = default;

Result Device::EnumTextureFormats(const std::function<bool(const PixelFormat&)>& callback) const {
  for (const auto& f : TextureFormats()) {
    // A false return from the callback stops the listing; the result is kOk either way.
    if (!callback(f)) break;
  }
  return dd::kOk;
}

Result Device::SetRenderTarget(RenderTarget target) {
  const GlScope gl;
  if (target.surface == nullptr && target.texture == nullptr) return dd::kErrInvalidParams;
  // Rebinding the current target does nothing, keeping its upload state.
  if (target == target_) return dd::kOk;
  // Inside a scene, the old target's drawing is read back before it stops being the target.
  if (inScene_) ReadBackTarget();
  target_ = target;
  // The new target is treated as not yet on the GPU.
  targetUploaded_ = false;
  return dd::kOk;
}

Result Device::BeginScene() {
  // Scenes do not nest.
  if (inScene_) return kErrSceneInScene;
  inScene_ = true;
  targetUploaded_ = false;
  return dd::kOk;
}

Result Device::EndScene() {
  const GlScope gl;
  if (!inScene_) return kErrSceneNotInScene;
  // The scene's drawing is read back to memory before the scene closes.
  ReadBackTarget();
  inScene_ = false;
  return dd::kOk;
}

Result Device::SetRenderState(RenderState state, std::uint32_t value) {
  // 256 is the size of renderStates, so larger values would index past it.
  if (state >= 256) return dd::kErrInvalidParams;
  impl_->renderStates[state] = value;
  return dd::kOk;
}

// Out-of-range states read as 0, indistinguishable from a stored 0.
std::uint32_t Device::GetRenderState(RenderState state) const { return state < 256 ? impl_->renderStates[state] : 0; }

Result Device::SetTextureStageState(int stage, StageState state, std::uint32_t value) {
  // The stage must be below kStages and the state below 32, the bounds of stageStates.
  if (stage < 0 || stage >= kStages || state >= 32) return dd::kErrInvalidParams;
  impl_->stageStates[stage][state] = value;
  return dd::kOk;
}

std::uint32_t Device::GetTextureStageState(int stage, StageState state) const {
  if (stage < 0 || stage >= kStages || state >= 32) return 0;
  return impl_->stageStates[stage][state];
}

Result Device::SetTexture(int stage, Texture* texture) {
  if (stage < 0 || stage >= kStages) return dd::kErrInvalidParams;
  impl_->textures[stage] = texture;
  return dd::kOk;
}

Texture* Device::GetTexture(int stage) const {
  return stage >= 0 && stage < kStages ? impl_->textures[stage] : nullptr;
}

Result Device::SetViewport(const Viewport& viewport) {
  // Only a zero width or height is refused; position and depth range are stored as given.
  if (viewport.width == 0 || viewport.height == 0) return dd::kErrInvalidParams;
  impl_->viewport = viewport;
  return dd::kOk;
}

Result Device::GetViewport(Viewport* viewport) const {
  *viewport = impl_->viewport;
  return dd::kOk;
}

Result Device::SetTransform(TransformType type, const Matrix& matrix) {
  // Only indices 1 to 3 of transforms are written or read here.
  if (type < 1 || type > 3) return dd::kErrInvalidParams;
  impl_->transforms[type] = matrix;
  return dd::kOk;
}

Result Device::GetTransform(TransformType type, Matrix* matrix) const {
  if (type < 1 || type > 3) return dd::kErrInvalidParams;
  *matrix = impl_->transforms[type];
  return dd::kOk;
}

Result Device::DrawPrimitive(PrimitiveType type, std::uint32_t fvf, const void* vertices, int count, std::uint32_t) {
  // Without indices, CheckDraw counts primitives from the vertex count.
  return Draw(type, fvf, vertices, count, nullptr, 0);
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t fvf, const void* vertices, int vertexCount,
                                    const std::uint16_t* indices, int indexCount, std::uint32_t) {
  if (indices == nullptr) return dd::kErrInvalidParams;
  for (int i = 0; i < indexCount; ++i) {
    // Every index must name an existing vertex: with 4 vertices an index of 4 is refused before
    // anything is drawn.
    if (indices[i] >= vertexCount) return dd::kErrInvalidParams;
  }
  return Draw(type, fvf, vertices, vertexCount, indices, indexCount);
}

// Draw's checks, in the order the errors are reported.
Result Device::CheckDraw(PrimitiveType type, std::uint32_t fvf, const void* vertices, int vertexCount,
                         const std::uint16_t* indices, int indexCount) const {
  // A target texture or surface must be bound, and the device must not be lost, before the vertex
  // layout is looked at.
  if (!inScene_) return kErrSceneNotInScene;
  if (owner_->lost_) return dd::kErrSurfaceLost;
  if (target_.surface == nullptr && target_.texture == nullptr) return dd::kErrInvalidParams;
  const int stride = VertexSize(fvf);
  if (stride == 0 || vertices == nullptr || vertexCount <= 0) return dd::kErrInvalidParams;
  // An indexed draw is counted by its indices, so 6 indices over 4 vertices form two triangles of
  // a list.
  if (!ValidPrimitiveCount(type, indices != nullptr ? indexCount : vertexCount)) return dd::kErrInvalidParams;
  return dd::kOk;
}

Result Device::Load(Texture* destination, int x, int y, Texture* source, const Rect* rect, std::uint32_t) {
  const GlScope gl;
  if (destination == nullptr || source == nullptr) return dd::kErrInvalidParams;
  if (destination->lost_ || source->lost_) return dd::kErrSurfaceLost;
  // The destination owner's forced failure comes before the lock and format checks.
  if (destination->owner_ != nullptr && destination->owner_->loadFails_) return dd::kErrGeneric;
  // Neither texture may be locked, since the copy writes memory a caller may hold.
  if (destination->lockCount_ != 0 || source->lockCount_ != 0) return dd::kErrSurfaceBusy;
  if (!SameFormat(destination->format_, source->format_)) return dd::kErrInvalidParams;
  const Rect r = rect != nullptr ? *rect : Rect{0, 0, source->width_, source->height_};
  const int w = r.right - r.left, h = r.bottom - r.top;
  // With a 64x64 source, rect {16,16,48,48} and x = y = 0, w = h = 32, so the destination must be
  // at least 32x32.
  if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > source->width_ || r.bottom > source->height_ || x < 0 ||
      y < 0 || x + w > destination->width_ || y + h > destination->height_)
    return dd::kErrInvalidRect;
  destination->BeforeChange();
  // Both read-backs run through this device only, so the copy starts from what it drew into either
  // texture.
  ReadBack(source);
  ReadBack(destination);
  const int bytes = BytesOf(source->format_);
  for (int row = 0; row < h; ++row) {
    std::memcpy(destination->pixels_.data() + static_cast<std::ptrdiff_t>(y + row) * destination->pitch_ +
                    static_cast<std::ptrdiff_t>(x) * bytes,
                source->pixels_.data() + static_cast<std::ptrdiff_t>(r.top + row) * source->pitch_ +
                    static_cast<std::ptrdiff_t>(r.left) * bytes,
                static_cast<std::size_t>(w) * bytes);
  }
  destination->uploadPending_ = true;
  return dd::kOk;
}

// The device's defaults.
void Device::Impl::SetDefaultStates(const dd::Surface& target) {
  // Stage 0 below modulates texture with the current colour and takes texture alpha; the other
  // stages start disabled.
  renderStates[kRsShadeMode] = kShadeGouraud;
  renderStates[kRsZEnable] = 1;
  renderStates[kRsZWriteEnable] = 1;
  renderStates[kRsZFunc] = kCmpLessEqual;
  renderStates[kRsSrcBlend] = kBlendOne;
  renderStates[kRsDestBlend] = kBlendZero;
  renderStates[kRsAlphaFunc] = kCmpAlways;
  renderStates[kRsTextureFactor] = 0xFFFFFFFF;
  renderStates[kRsCullMode] = 3;
  renderStates[kRsLighting] = 1;
  renderStates[kRsTexturePerspective] = 1;
  for (int i = 0; i < kStages; ++i) {
    std::uint32_t* st = stageStates[i];
    st[kTssColorOp] = i == 0 ? kOpModulate : kOpDisable;
    st[kTssColorArg1] = kTaTexture;
    st[kTssColorArg2] = kTaCurrent;
    st[kTssAlphaOp] = i == 0 ? kOpSelectArg1 : kOpDisable;
    st[kTssAlphaArg1] = kTaTexture;
    st[kTssAlphaArg2] = kTaCurrent;
    // Each stage reads the coordinate set numbered like itself.
    st[kTssTexCoordIndex] = static_cast<std::uint32_t>(i);
    st[kTssAddress] = kAddressWrap;
    st[kTssMagFilter] = kFilterPoint;
    st[kTssMinFilter] = kFilterPoint;
  }
  // The viewport covers the whole target with depth from 0 to 1.
  viewport = Viewport{
      0, 0, static_cast<std::uint32_t>(target.Width()), static_cast<std::uint32_t>(target.Height()), 0.0f, 1.0f};
}

// ---- Direct3D ---------------------------------------------------------------------------------------------------

Result Direct3D::EnumDevices(
    const std::function<bool(const std::string&, const std::string&, const DeviceDesc&)>& callback) const {
  // A rasteriser device and the hardware devices, as a display driver lists them.
  const std::uint32_t depths = kBitDepth16 | kBitDepth32;
  // The rasteriser device is capped at 2048 texels a side, the hardware ones at kMaxTextureLength.
  const DeviceDesc rgb{DeviceGuid::kRgb, depths, 0x400, kTextureCapsPow2, 1, 1, 2048, 2048};
  const DeviceDesc hal{DeviceGuid::kHal, depths, 0x400, kTextureCapsPow2, 1, 1, kMaxTextureLength, kMaxTextureLength};
  // The third device copies the hardware description and differs only in its identifier.
  DeviceDesc tnl = hal;
  tnl.guid = DeviceGuid::kTnLHal;
  // A false return from the callback ends the listing early.
  if (!callback("RGB Emulation", "RGB Emulation", rgb)) return dd::kOk;
  if (!callback("Direct3D HAL", "Direct3D HAL", hal)) return dd::kOk;
  callback("Direct3D T&L HAL", "Direct3D T&L HAL", tnl);
  return dd::kOk;
}

Result Direct3D::EnumZBufferFormats(DeviceGuid, const std::function<bool(const PixelFormat*)>& callback) const {
  // The device identifier is ignored; each device is offered the same 16-bit and 32-bit depth
  // formats.
  const PixelFormat formats[2] = {dd::ZBufferFormat16(), PixelFormat{32, dd::kPfZBuffer, 0, 32, 0xFFFFFF, 0, 0, 0}};
  for (const auto& f : formats) {
    if (!callback(&f)) return dd::kOk;
  }
  // A null format closes the listing, but only when the callback took both formats.
  callback(nullptr);
  return dd::kOk;
}

void Direct3D::ReleaseDevice(Device* device) {
  const GlScope gl;
  if (device == nullptr) return;
  // What it drew and memory lacks would go with it, and so would the pictures shown from its targets.
  {
    // Keeps the owner marked busy while surfaces are read back and pictures touched, restoring the
    // earlier value after.
    const BusyScope busy(this);
    device->ReadBackSurfaces();
    if (gl.ok()) {
      for (const auto& t : device->impl_->surfaceTargets) BeforePictureChange(t.framebuffer);
    }
  }
  // Destroys the device, so the pointer is invalid afterwards; a device this object does not hold
  // is left alone.
  std::erase_if(devices_, [&](const std::unique_ptr<Device>& d) { return d.get() == device; });
}

void Direct3D::ReleaseTexture(Texture* texture) {
  const GlScope gl;
  if (texture == nullptr) return;
  // Recorded draws that sample it run while it is there.
  if (texture->sampledInBatch_ == batch_) RunRecordedDraws();
  for (auto& device : devices_) {
    for (auto& bound : device->impl_->textures) {
      if (bound == texture) bound = nullptr;
    }
    // A device drawing into the texture is left with no target, so its later draws fail CheckDraw.
    if (device->target_.texture == texture) device->target_ = RenderTarget{};
  }
  std::erase_if(textures_, [&](const std::unique_ptr<Texture>& t) { return t.get() == texture; });
}

// Saving the earlier value lets nested scopes unwind: an inner scope sees true and restores true.
BusyScope::BusyScope(Direct3D* owner) : owner_(owner), was_(owner->busy_) { owner_->busy_ = true; }
BusyScope::~BusyScope() { owner_->busy_ = was_; }

std::string Direct3D::RendererName() const {
  const GlScope gl;
  // The scope makes a context current for the query; with none the name is empty.
  return GlRendererName();
}

void Direct3D::SimulateDeviceLoss() {
  // Recorded draws run first so the read-back below includes them.
  RunRecordedDraws();
  {
    const GlScope gl;
    const BusyScope busy(this);
    for (auto& device : devices_) device->ReadBackSurfaces();
  }
  lost_ = true;
  for (auto& t : textures_) {
    // Lost textures refuse Lock and Fill until Restore, and need no read-back since drawnOnGpu_ is
    // cleared.
    t->lost_ = true;
    t->drawnOnGpu_ = false;
  }
}

Result CreateDirect3D(dd::DirectDraw* directDraw, std::unique_ptr<Direct3D>* out) {
  if (directDraw == nullptr || out == nullptr) return dd::kErrInvalidParams;
  // Without a usable GL context no object is made.
  if (!EnsureGlContext()) return dd::kErrNoInterface;
  std::unique_ptr<Direct3D> object(new Direct3D());
  object->directDraw_ = directDraw;
  object->alive_ = std::make_shared<bool>(true);
  // A surface the device drew into and that is read or changed in memory (locked, blitted) gets the drawing first,
  // scene or not; one that is shown is shown from the GPU where the window's context can.
  Direct3D* self = object.get();
  // The hooks capture the raw object pointer, not the owning pointer handed out through out.
  dd::SetBeforeReadHook([self](dd::Surface* surface, dd::Access access, std::uint32_t fillValue) {
    self->ReadBackDrawnSurface(surface, access, fillValue);
  });
  dd::SetHoldHook(
      [self](dd::Surface* source, const Rect& rect, bool lasting) { return self->HoldShown(source, rect, lasting); });
  dd::SetFlipHook([self](dd::Surface* const* ring, int count) { self->Flip(ring, count); });
  *out = std::move(object);
  return dd::kOk;
}

}  // namespace platform::d3d
