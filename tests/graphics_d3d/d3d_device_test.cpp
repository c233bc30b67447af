// The 3D device stand-in on its own: context, formats, scenes, states, primitives, textures, read-back and loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/egl_context.h"
#include "platform/display/headless_display.h"
#include "tests/graphics_d3d/driver_batches.h"
#include "tests/support/context_mode.h"

namespace dd = platform::dd;
namespace d3d = platform::d3d;

namespace {

struct Vertex {  // 0x144
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
struct PlainVertex {  // 0x044
  float x, y, z, rhw;
  std::uint32_t colour;
};

class D3DDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contextMode_.Set(d3d::ContextMode::kEgl);
    ASSERT_EQ(dd::CreateDirectDraw(&ddraw_), dd::kOk);
    dd::SurfaceDesc desc{dd::kCapsOffscreenPlain | dd::kCaps3DDevice, 32, 16, 0, dd::RgbFormat(32)};
    ASSERT_EQ(ddraw_->CreateSurface(desc, &back_), dd::kOk);
    ASSERT_EQ(d3d::CreateDirect3D(ddraw_.get(), &object_), dd::kOk) << "no EGL surfaceless context";
    ASSERT_EQ(object_->CreateDevice(d3d::DeviceGuid::kHal, back_, &device_), dd::kOk);
    device_->SetRenderState(d3d::kRsShadeMode, d3d::kShadeFlat);
    for (int i = 0; i < 4; ++i) device_->SetTextureStageState(i, d3d::kTssTexCoordIndex, 0);
  }
  void TearDown() override {
    object_.reset();
    ddraw_.reset();
  }
  std::uint32_t Pixel(int x, int y) {
    std::uint8_t* p = nullptr;
    int pitch = 0;
    EXPECT_EQ(back_->Lock(nullptr, dd::kLockReadOnly, &p, &pitch), dd::kOk);
    std::uint32_t v = 0;
    std::memcpy(&v, p + y * pitch + x * 4, 4);
    back_->Unlock();
    return v & 0xFFFFFF;
  }
  void Fill(std::uint32_t value) { back_->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, value); }
  // An untextured rectangle as two triangles.
  void Box(float l, float t, float r, float b, std::uint32_t colour) {
    const PlainVertex v[6] = {{l, t, 0, 1, colour}, {r, t, 0, 1, colour}, {l, b, 0, 1, colour},
                              {r, b, 0, 1, colour}, {l, b, 0, 1, colour}, {r, t, 0, 1, colour}};
    device_->SetTextureStageState(0, d3d::kTssColorOp, d3d::kOpSelectArg1);
    device_->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaDiffuse);
    device_->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kOpSelectArg1);
    device_->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaDiffuse);
    ASSERT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x44, v, 6, 0), dd::kOk);
  }
  test_support::ContextModePin contextMode_;
  std::unique_ptr<dd::DirectDraw> ddraw_;
  dd::Surface* back_ = nullptr;
  std::unique_ptr<d3d::Direct3D> object_;
  d3d::Device* device_ = nullptr;
};

// A Z surface attached to the target takes part in the draws: the Z states test and write depth, a depth fill in
// memory reaches the GPU, and the depth the GPU wrote is in the Z surface after EndScene. Without ZEnable, or with
// no Z surface, every draw lands. The same for a surface target and for a texture target.
TEST_F(D3DDeviceTest, TheAttachedZSurfaceTestsAndKeepsDepth) {
  for (const bool toTexture : {false, true}) {
    SCOPED_TRACE(toTexture);
    d3d::Texture* texture = nullptr;
    if (toTexture) {
      ASSERT_EQ(object_->CreateTexture(32, 16, dd::RgbFormat(32), &texture), dd::kOk);
      ASSERT_EQ(device_->SetRenderTarget(d3d::RenderTarget{nullptr, texture}), dd::kOk);
    }
    dd::Surface* z = nullptr;
    ASSERT_EQ(ddraw_->CreateSurface(dd::SurfaceDesc{dd::kCapsZBuffer, 32, 16, 0, dd::ZBufferFormat16()}, &z), dd::kOk);
    ASSERT_EQ(toTexture ? texture->AddAttachedSurface(z) : back_->AddAttachedSurface(z), dd::kOk);
    auto depthAt = [&](int x, int y) {
      std::uint8_t* p = nullptr;
      int pitch = 0;
      EXPECT_EQ(z->Lock(nullptr, dd::kLockReadOnly, &p, &pitch), dd::kOk);
      std::uint16_t v = 0;
      std::memcpy(&v, p + y * pitch + x * 2, 2);
      z->Unlock();
      return v;
    };
    auto pixel = [&](int x, int y) {
      if (!toTexture) return Pixel(x, y);
      std::uint8_t* p = nullptr;
      int pitch = 0;
      EXPECT_EQ(texture->Lock(nullptr, dd::kLockReadOnly, &p, &pitch), dd::kOk);
      std::uint32_t v = 0;
      std::memcpy(&v, p + y * pitch + x * 4, 4);
      texture->Unlock();
      return v & 0xFFFFFF;
    };
    auto box = [&](float l, float r, float depth, std::uint32_t colour) {
      const PlainVertex v[6] = {{l, 0, depth, 1, colour},  {r, 0, depth, 1, colour},  {l, 16, depth, 1, colour},
                                {r, 16, depth, 1, colour}, {l, 16, depth, 1, colour}, {r, 0, depth, 1, colour}};
      ASSERT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x44, v, 6, 0), dd::kOk);
    };
    device_->SetTextureStageState(0, d3d::kTssColorOp, d3d::kOpSelectArg1);
    device_->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaDiffuse);
    if (toTexture) texture->Fill(nullptr, 0);
    else Fill(0);
    z->Blt(nullptr, nullptr, nullptr, dd::kBltDepthFill, 0xFFFF);
    device_->SetRenderState(d3d::kRsZEnable, 1);
    device_->SetRenderState(d3d::kRsZWriteEnable, 1);
    device_->SetRenderState(d3d::kRsZFunc, d3d::kCmpLess);
    ASSERT_EQ(device_->BeginScene(), dd::kOk);
    box(0, 20, 0.5f, 0xFFFF0000);    // columns 0..19 at 0.5
    box(10, 30, 0.75f, 0xFF00FF00);  // behind the red where they overlap
    box(15, 25, 0.25f, 0xFF0000FF);  // in front of both
    device_->SetRenderState(d3d::kRsZWriteEnable, 0);
    box(28, 32, 0.0f, 0xFFFFFFFF);  // passes, writes no depth
    ASSERT_EQ(device_->EndScene(), dd::kOk);
    struct Case {
      int x;
      std::uint32_t colour;
      int depth;  // in 1/65535
    };
    const Case cases[] = {{5, 0xFF0000, 32768},  {12, 0xFF0000, 32768}, {17, 0x0000FF, 16384}, {22, 0x0000FF, 16384},
                          {26, 0x00FF00, 49151}, {29, 0xFFFFFF, 49151}, {31, 0xFFFFFF, 65535}};
    for (const Case& c : cases) {
      EXPECT_EQ(pixel(c.x, 8), c.colour) << c.x;
      EXPECT_NEAR(depthAt(c.x, 8), c.depth, 1) << c.x;
    }
    // A depth fill between scenes reaches the GPU; the Z test off lets everything through.
    z->Blt(nullptr, nullptr, nullptr, dd::kBltDepthFill, 0);
    device_->SetRenderState(d3d::kRsZWriteEnable, 1);
    device_->SetRenderState(d3d::kRsZEnable, 1);
    ASSERT_EQ(device_->BeginScene(), dd::kOk);
    box(0, 16, 0.1f, 0xFF808080);  // fails against depth 0
    device_->SetRenderState(d3d::kRsZEnable, 0);
    box(16, 32, 0.9f, 0xFF404040);
    ASSERT_EQ(device_->EndScene(), dd::kOk);
    EXPECT_EQ(pixel(5, 8), 0xFF0000u);
    EXPECT_EQ(pixel(20, 8), 0x404040u);
    EXPECT_EQ(depthAt(20, 8), 0);
    if (toTexture) {
      // A released Z surface leaves the texture without one.
      ddraw_->ReleaseSurface(z);
      EXPECT_EQ(texture->AttachedSurface(), nullptr);
      ASSERT_EQ(device_->SetRenderTarget(d3d::RenderTarget{back_, nullptr}), dd::kOk);
      object_->ReleaseTexture(texture);
    } else {
      back_->DeleteAttachedSurface(z);
      ddraw_->ReleaseSurface(z);
    }
  }
}

TEST_F(D3DDeviceTest, RendererIsNamedAndDevicesAreListed) {
  EXPECT_FALSE(object_->RendererName().empty());
  std::vector<d3d::DeviceGuid> guids;
  object_->EnumDevices([&](const std::string&, const std::string&, const d3d::DeviceDesc& desc) {
    guids.push_back(desc.guid);
    EXPECT_NE(desc.renderBitDepths & d3d::kBitDepth32, 0u);
    return true;
  });
  EXPECT_EQ(guids.size(), 3u);
  int formats = 0;
  device_->EnumTextureFormats([&](const dd::PixelFormat&) { return ++formats < 100; });
  EXPECT_EQ(formats, 5);
  EXPECT_EQ(d3d::VertexSize(0x44), 20);
  EXPECT_EQ(d3d::VertexSize(0x144), 28);
  EXPECT_EQ(d3d::VertexSize(0x2C4), 40);
  EXPECT_EQ(d3d::VertexSize(0x42), 0);
}

TEST_F(D3DDeviceTest, DrawingOutsideASceneIsRefused) {
  const PlainVertex v[3] = {};
  EXPECT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x44, v, 3, 0), d3d::kErrSceneNotInScene);
  EXPECT_EQ(device_->EndScene(), d3d::kErrSceneNotInScene);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  EXPECT_EQ(device_->BeginScene(), d3d::kErrSceneInScene);
  EXPECT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x44, v, 4, 0), dd::kErrInvalidParams);
  EXPECT_EQ(device_->EndScene(), dd::kOk);
}

// Integer rectangle edges cover exactly the pixels left..right-1 and top..bottom-1; what the surface held before the
// scene stays where nothing was drawn; the drawn pixels are in the surface after EndScene.
TEST_F(D3DDeviceTest, BoxCoversTopLeftRuleAndKeepsSurfacePixels) {
  Fill(0x123456);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  Box(2, 3, 6, 5, 0xFFFF0000);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
      ASSERT_EQ(Pixel(x, y), in ? 0xFF0000u : 0x123456u) << x << "," << y;
    }
  }
}

// Each side is sent to the other only when it is the newer one and needed: drawing stays on the GPU across scenes
// until memory is read; a change made in memory between scenes goes up before the next draw and is kept under it; a
// whole fill is done on both sides and costs no transfer either way.
TEST_F(D3DDeviceTest, PixelsMoveOnlyWhenTheOtherSideNeedsThem) {
  auto scene = [&](float l, float t, float r, float b, std::uint32_t colour) {
    ASSERT_EQ(device_->BeginScene(), dd::kOk);
    Box(l, t, r, b, colour);
    ASSERT_EQ(device_->EndScene(), dd::kOk);
  };
  Fill(0x000080);
  scene(0, 0, 4, 4, 0xFFFF0000);
  scene(4, 0, 8, 4, 0xFF00FF00);
  EXPECT_EQ(object_->SurfaceReadBacks(), 0u) << "ending a scene read the drawing back";
  const std::uint64_t uploads = object_->SurfaceUploads();
  EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(Pixel(5, 1), 0x00FF00u);
  EXPECT_EQ(Pixel(20, 10), 0x000080u);
  EXPECT_EQ(object_->SurfaceReadBacks(), 1u) << "reads after the first need no further read-back";

  // A software draw between scenes: a pixel written through a lock.
  std::uint8_t* p = nullptr;
  int pitch = 0;
  ASSERT_EQ(back_->Lock(nullptr, 0, &p, &pitch), dd::kOk);
  const std::uint32_t white = 0xFFFFFFFF;
  std::memcpy(p + 10 * pitch + 30 * 4, &white, 4);
  back_->Unlock();
  scene(0, 8, 4, 12, 0xFF0000FF);
  EXPECT_EQ(object_->SurfaceUploads(), uploads + 1);
  EXPECT_EQ(Pixel(30, 10), 0xFFFFFFu) << "the memory change was lost under the next scene";
  EXPECT_EQ(Pixel(1, 9), 0x0000FFu);
  EXPECT_EQ(Pixel(1, 1), 0xFF0000u);

  // The next frame's clear and drawing.
  const std::uint64_t readBacks = object_->SurfaceReadBacks();
  Fill(0x404040);
  scene(8, 8, 12, 12, 0xFFFFFF00);
  EXPECT_EQ(object_->SurfaceUploads(), uploads + 1) << "a whole fill was uploaded";
  EXPECT_EQ(object_->SurfaceReadBacks(), readBacks) << "a whole fill read the drawing back";
  EXPECT_EQ(Pixel(9, 9), 0xFFFF00u);
  EXPECT_EQ(Pixel(1, 1), 0x404040u);
  EXPECT_EQ(Pixel(30, 10), 0x404040u);
}

// A primary that shows the drawn back buffer keeps the picture it showed while the device goes on drawing into the
// back buffer.
TEST_F(D3DDeviceTest, AShownPictureStaysWhileTheNextOneIsDrawn) {
  dd::SurfaceDesc primaryDesc{dd::kCapsPrimarySurface, 0, 0, 0, dd::RgbFormat(32)};
  dd::Surface* primary = nullptr;
  ASSERT_EQ(ddraw_->CreateSurface(primaryDesc, &primary), dd::kOk);
  Fill(0);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  Box(0, 0, 8, 8, 0xFFFF0000);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
  const dd::Rect rect{0, 0, 32, 16};
  ASSERT_EQ(primary->Blt(&rect, back_, &rect, dd::kBltWait, 0), dd::kOk);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  Box(0, 0, 8, 8, 0xFF00FF00);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  std::uint8_t* p = nullptr;
  int pitch = 0;
  ASSERT_EQ(primary->Lock(nullptr, dd::kLockReadOnly, &p, &pitch), dd::kOk);
  std::uint32_t v = 0;
  std::memcpy(&v, p + 2 * pitch + 2 * 4, 4);
  primary->Unlock();
  EXPECT_EQ(v & 0xFFFFFF, 0xFF0000u);
}

// A flip chain's buffers trade their GPU copies: frames reach the headless framebuffer with nothing read back at the
// flip (32-bit chains; a 16-bit primary is read back to be shown), and each buffer comes round with the frame it
// held, which a lock then reads from the GPU.
TEST_F(D3DDeviceTest, AFlipMovesTheGpuCopiesAlongTheChain) {
  struct Case {
    int bits, backBuffers;
  };
  const Case cases[] = {{32, 1}, {32, 2}, {16, 1}};
  const std::uint32_t boxes[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF00FF};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.backBuffers) + " back buffers");
    platform::headless::ResetFramebuffer();
    ASSERT_EQ(ddraw_->SetCooperativeLevel(0, dd::kSclExclusive | dd::kSclFullScreen), dd::kOk);
    ASSERT_EQ(ddraw_->SetDisplayMode(640, 480, c.bits, 60, 0), dd::kOk);
    const dd::SurfaceDesc desc{
        dd::kCapsPrimarySurface | dd::kCapsFlip | dd::kCapsComplex | dd::kCaps3DDevice, 0, 0, c.backBuffers, {}};
    dd::Surface* primary = nullptr;
    ASSERT_EQ(ddraw_->CreateSurface(desc, &primary), dd::kOk);
    dd::Surface* back = primary->BackBuffer();
    ASSERT_EQ(device_->SetRenderTarget(d3d::RenderTarget{back, nullptr}), dd::kOk);
    const std::uint64_t readBacks = object_->SurfaceReadBacks();
    for (std::uint64_t frame = 0; frame < 5; ++frame) {
      ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, 0), dd::kOk);
      ASSERT_EQ(device_->BeginScene(), dd::kOk);
      Box(0, 0, 8, 8, boxes[frame]);
      ASSERT_EQ(device_->EndScene(), dd::kOk);
      ASSERT_EQ(primary->Flip(nullptr, dd::kFlipNoVSync), dd::kOk);
      EXPECT_EQ(object_->SurfaceReadBacks() - readBacks, c.bits == 32 ? 0 : frame + 1) << "frame " << frame;
    }
    EXPECT_EQ(platform::headless::FramebufferPixel(2, 2), boxes[4] & 0xFFFFFFu);
    EXPECT_EQ(platform::headless::FramebufferPixel(20, 2), 0u);
    std::uint8_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(back->Lock(nullptr, dd::kLockReadOnly, &p, &pitch), dd::kOk);
    std::uint32_t v = 0;
    std::memcpy(&v, p + 2 * pitch + 2 * (c.bits / 8), static_cast<std::size_t>(c.bits / 8));
    back->Unlock();
    const std::uint32_t held = boxes[4 - c.backBuffers];
    const std::uint32_t expected =
        c.bits == 32 ? held & 0xFFFFFFu : ((held >> 8) & 0xF800u) | ((held >> 5) & 0x07E0u) | ((held >> 3) & 0x001Fu);
    EXPECT_EQ(c.bits == 32 ? v & 0xFFFFFFu : v, expected) << "the back buffer after the flips";
    ASSERT_EQ(device_->SetRenderTarget(d3d::RenderTarget{back_, nullptr}), dd::kOk);
    ddraw_->ReleaseSurface(primary);
    ddraw_->RestoreDisplayMode();
    ASSERT_EQ(ddraw_->SetCooperativeLevel(0, dd::kSclNormal), dd::kOk);
  }
}

TEST_F(D3DDeviceTest, BlendFactorsAndViewportClip) {
  struct Case {
    std::uint32_t src, dest;
    std::uint32_t colour;  // A8R8G8B8 drawn over 0x808080
    std::uint32_t expected;
  };
  const Case cases[] = {
      {d3d::kBlendSrcAlpha, d3d::kBlendInvSrcAlpha, 0x80FF0000, 0xBF4040},  // alpha
      {d3d::kBlendSrcAlpha, d3d::kBlendOne, 0xFF204000, 0xA0C080},          // add
      {d3d::kBlendZero, d3d::kBlendSrcColor, 0xFF80FF00, 0x408000},         // multiply
      {d3d::kBlendInvDestColor, d3d::kBlendZero, 0xFFFFFFFF, 0x7F7F7F},     // invert the destination
  };
  for (const Case& c : cases) {
    Fill(0x808080);
    ASSERT_EQ(device_->BeginScene(), dd::kOk);
    device_->SetRenderState(d3d::kRsAlphaBlendEnable, 1);
    device_->SetRenderState(d3d::kRsSrcBlend, c.src);
    device_->SetRenderState(d3d::kRsDestBlend, c.dest);
    device_->SetViewport(d3d::Viewport{0, 0, 4, 16, 0, 1});
    Box(0, 0, 32, 16, c.colour);
    ASSERT_EQ(device_->EndScene(), dd::kOk);
    const std::uint32_t got = Pixel(1, 1);
    for (int shift = 0; shift < 24; shift += 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << std::hex << c.colour;
    }
    EXPECT_EQ(Pixel(4, 1), 0x808080u) << "outside the viewport";
  }
}

// A 32-bit texture with a colour key drawn texel for texel (half-pixel offset), the keyed texel left out; a
// texture stage modulating by the vertex colour.
TEST_F(D3DDeviceTest, TexturedQuadWithColourKeyAndModulation) {
  d3d::Texture* tex = nullptr;
  const dd::PixelFormat x8r8g8b8{32, dd::kPfRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
  ASSERT_EQ(object_->CreateTexture(4, 4, x8r8g8b8, &tex), dd::kOk);
  std::uint8_t* p = nullptr;
  int pitch = 0;
  ASSERT_EQ(tex->Lock(nullptr, dd::kLockWriteOnly, &p, &pitch), dd::kOk);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t v =
          0xFF000000u | static_cast<std::uint32_t>(x * 60) << 16 | static_cast<std::uint32_t>(y * 60);
      std::memcpy(p + y * pitch + x * 4, &v, 4);
    }
  }
  tex->Unlock();
  tex->SetColorKey(0xFF000000u, 0xFF000000u);  // texel (0, 0)
  Fill(0x00FF00);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  device_->SetRenderState(d3d::kRsColorKeyEnable, 1);
  device_->SetTexture(0, tex);
  device_->SetTextureStageState(0, d3d::kTssColorOp, d3d::kOpModulate);
  device_->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaTexture);
  device_->SetTextureStageState(0, d3d::kTssColorArg2, d3d::kTaDiffuse);
  device_->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kOpSelectArg1);
  device_->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaTexture);
  const float x0 = 10 - 0.5f, y0 = 2 - 0.5f;
  const std::uint32_t half = 0xFF808080;
  const Vertex v[6] = {{x0, y0, 0, 1, half, 0, 0},     {x0 + 4, y0, 0, 1, half, 1, 0},
                       {x0, y0 + 4, 0, 1, half, 0, 1}, {x0 + 4, y0 + 4, 0, 1, half, 1, 1},
                       {x0, y0 + 4, 0, 1, half, 0, 1}, {x0 + 4, y0, 0, 1, half, 1, 0}};
  ASSERT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x144, v, 6, 0), dd::kOk);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
  EXPECT_EQ(Pixel(10, 2), 0x00FF00u) << "keyed texel";
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x == 0 && y == 0) continue;
      const std::uint32_t got = Pixel(10 + x, 2 + y);
      EXPECT_NEAR(static_cast<int>(got >> 16), x * 60 * 128 / 255, 1) << x << "," << y;
      EXPECT_NEAR(static_cast<int>(got & 0xFF), y * 60 * 128 / 255, 1) << x << "," << y;
    }
  }
  EXPECT_EQ(Pixel(14, 2), 0x00FF00u);
}

// Drawing into a texture, then sampling it; a texture drawn into is read back when locked.
TEST_F(D3DDeviceTest, TextureAsRenderTargetIsReadBackOnLock) {
  d3d::Texture* tex = nullptr;
  const dd::PixelFormat r5g6b5{32, dd::kPfRgb, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
  ASSERT_EQ(object_->CreateTexture(8, 8, r5g6b5, &tex), dd::kOk);
  ASSERT_EQ(device_->SetRenderTarget(d3d::RenderTarget{nullptr, tex}), dd::kOk);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  device_->SetViewport(d3d::Viewport{0, 0, 8, 8, 0, 1});
  Box(0, 0, 4, 8, 0xFFFF0000);
  std::uint8_t* p = nullptr;
  int pitch = 0;
  ASSERT_EQ(tex->Lock(nullptr, dd::kLockReadOnly, &p, &pitch), dd::kOk);
  std::uint16_t px[2];
  std::memcpy(&px[0], p, 2);
  std::memcpy(&px[1], p + 5 * 2, 2);
  tex->Unlock();
  EXPECT_EQ(px[0], 0xF800);
  EXPECT_EQ(px[1], 0x0000);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
}

TEST_F(D3DDeviceTest, LoadCopiesAndLossRefusesUntilRestored) {
  const dd::PixelFormat a8r8g8b8{32, dd::kPfRgb | dd::kPfAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  d3d::Texture* a = nullptr;
  d3d::Texture* b = nullptr;
  ASSERT_EQ(object_->CreateTexture(4, 4, a8r8g8b8, &a), dd::kOk);
  ASSERT_EQ(object_->CreateTexture(4, 4, a8r8g8b8, &b), dd::kOk);
  a->Fill(nullptr, 0x11223344);
  const dd::Rect r{1, 1, 3, 3};
  ASSERT_EQ(device_->Load(b, 0, 0, a, &r, 0), dd::kOk);
  EXPECT_EQ(device_->Load(b, 3, 3, a, &r, 0), dd::kErrInvalidRect);
  std::uint32_t v = 0;
  std::memcpy(&v, b->Pixels() + 4, 4);
  EXPECT_EQ(v, 0x11223344u);
  std::memcpy(&v, b->Pixels() + 8, 4);
  EXPECT_EQ(v, 0u);

  object_->SimulateDeviceLoss();
  std::uint8_t* p = nullptr;
  int pitch = 0;
  EXPECT_EQ(a->Lock(nullptr, 0, &p, &pitch), dd::kErrSurfaceLost);
  EXPECT_EQ(a->IsLost(), dd::kErrSurfaceLost);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  const PlainVertex tri[3] = {};
  EXPECT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x44, tri, 3, 0), dd::kErrSurfaceLost);
  device_->EndScene();
  EXPECT_EQ(a->Restore(), dd::kOk);
  EXPECT_EQ(a->IsLost(), dd::kOk);
  std::memcpy(&v, a->Pixels(), 4);
  EXPECT_EQ(v, 0u) << "a restored texture's pixels are undefined (zero here)";
}

// Frames on a surface target (a fill, then draws): a frame the same as the picture the GPU holds runs nothing; one
// that differs shows exactly the pixels it draws, whether draws were added, removed or changed, a texture it samples
// changed between or within frames, or the device was lost and made again.
TEST_F(D3DDeviceTest, AnUnchangedFrameIsNotDrawnAgainAndEveryChangeShows) {
  d3d::Texture* texture = nullptr;
  ASSERT_EQ(object_->CreateTexture(4, 4, dd::RgbFormat(32), &texture), dd::kOk);
  auto paint = [&](std::uint32_t colour) {
    std::uint8_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture->Lock(nullptr, 0, &p, &pitch), dd::kOk);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) std::memcpy(p + y * pitch + x * 4, &colour, 4);
    }
    texture->Unlock();
  };
  paint(0xFF00FFFF);
  // A textured box (texture colour as it is).
  auto textured = [&](float l, float r) {
    const Vertex v[6] = {{l, 0, 0, 1, 0xFFFFFFFF, 0, 0},  {r, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                         {l, 16, 0, 1, 0xFFFFFFFF, 0, 1}, {r, 16, 0, 1, 0xFFFFFFFF, 1, 1},
                         {l, 16, 0, 1, 0xFFFFFFFF, 0, 1}, {r, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, d3d::kTssColorOp, d3d::kOpSelectArg1);
    device_->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaTexture);
    ASSERT_EQ(device_->DrawPrimitive(d3d::kTriangleList, 0x144, v, 6, 0), dd::kOk);
    device_->SetTexture(0, nullptr);
  };
  device_->SetRenderState(d3d::kRsZEnable, 0);
  struct Part {
    float l, r;
    std::uint32_t colour;  // 0: the texture
  };
  // Each frame, and the colour of each column (0: the fill).
  struct Frame {
    const char* name;
    std::vector<Part> boxes;
    std::uint32_t repaint;  // a texture colour painted before the frame (0: none)
    bool runsNothing;
  };
  // The target is made by its first draw, which runs at once; the frames from the next fill on are recorded.
  const Frame frames[] = {
      {"first", {{0, 8, 0xFFFF0000}, {8, 16, 0xFF00FF00}, {20, 24, 0}}, 0, false},
      {"first recorded", {{0, 8, 0xFFFF0000}, {8, 16, 0xFF00FF00}, {20, 24, 0}}, 0, false},
      {"the same", {{0, 8, 0xFFFF0000}, {8, 16, 0xFF00FF00}, {20, 24, 0}}, 0, true},
      {"a box added", {{0, 8, 0xFFFF0000}, {8, 16, 0xFF00FF00}, {20, 24, 0}, {28, 32, 0xFF0000FF}}, 0, false},
      {"a box removed", {{0, 8, 0xFFFF0000}, {8, 16, 0xFF00FF00}, {20, 24, 0}}, 0, false},
      {"a colour changed", {{0, 8, 0xFFFF0000}, {8, 16, 0xFFFFFFFF}, {20, 24, 0}}, 0, false},
      {"a box moved", {{0, 8, 0xFFFF0000}, {10, 18, 0xFFFFFFFF}, {20, 24, 0}}, 0, false},
      {"the texture painted", {{0, 8, 0xFFFF0000}, {10, 18, 0xFFFFFFFF}, {20, 24, 0}}, 0xFF808080, false},
      {"the same again", {{0, 8, 0xFFFF0000}, {10, 18, 0xFFFFFFFF}, {20, 24, 0}}, 0, true},
  };
  std::uint32_t textureColour = 0x00FFFF;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    if (f.repaint != 0) {
      paint(f.repaint);
      textureColour = f.repaint & 0xFFFFFF;
    }
    const std::uint64_t before = device_->RunCommands();
    Fill(0xFF000000);
    ASSERT_EQ(device_->BeginScene(), dd::kOk);
    for (const Part& b : f.boxes) {
      if (b.colour == 0) textured(b.l, b.r);
      else Box(b.l, 0, b.r, 16, b.colour);
    }
    ASSERT_EQ(device_->EndScene(), dd::kOk);
    for (int x = 0; x < 32; ++x) {
      std::uint32_t expected = 0;
      for (const Part& b : f.boxes) {
        if (x >= b.l && x < b.r) expected = b.colour == 0 ? textureColour : b.colour & 0xFFFFFF;
      }
      EXPECT_EQ(Pixel(x, 3), expected) << x;
      EXPECT_EQ(Pixel(x, 12), expected) << x;
    }
    if (f.runsNothing) EXPECT_EQ(device_->RunCommands(), before);
    else EXPECT_GT(device_->RunCommands(), before);
  }

  // A texture painted after a draw that samples it, within the frame: the draw shows what it held then.
  Fill(0xFF000000);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  textured(0, 8);
  paint(0xFF0000FF);
  textured(8, 16);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
  EXPECT_EQ(Pixel(4, 8), textureColour);
  EXPECT_EQ(Pixel(12, 8), 0x0000FFu);

  // The device lost and its objects made again: the frame is drawn whole by the new device.
  object_->SimulateDeviceLoss();
  object_.reset();
  ASSERT_EQ(d3d::CreateDirect3D(ddraw_.get(), &object_), dd::kOk);
  ASSERT_EQ(object_->CreateDevice(d3d::DeviceGuid::kHal, back_, &device_), dd::kOk);
  ASSERT_EQ(object_->CreateTexture(4, 4, dd::RgbFormat(32), &texture), dd::kOk);
  paint(0xFF00FF00);
  device_->SetRenderState(d3d::kRsShadeMode, d3d::kShadeFlat);
  device_->SetRenderState(d3d::kRsZEnable, 0);
  Fill(0xFF000000);
  ASSERT_EQ(device_->BeginScene(), dd::kOk);
  Box(0, 0, 8, 16, 0xFFFF0000);
  textured(8, 16);
  ASSERT_EQ(device_->EndScene(), dd::kOk);
  EXPECT_EQ(Pixel(4, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(12, 8), 0x00FF00u);
  EXPECT_EQ(Pixel(20, 8), 0u);
}

// Between the device's calls the context is off the thread, so that the next call may come from another thread and
// another GL user of this one (the SDL window's context) can make its own current; and taking it off does not have
// the driver submit what it queued, which in a scene-per-draw frame would submit every draw on its own: the device
// counts no submission, and the driver runs the twenty scenes and the read-back as one batch. The driver's batches
// are counted after the read-back, which waits for all of them, so the count does not depend on the driver's threads.
// The raw renderer name reads the thread's current context: empty without one.
TEST_F(D3DDeviceTest, TheContextIsOffTheThreadBetweenCallsAndTakingItOffSubmitsNothing) {
  // Whatever an earlier read left to the driver is run first.
  EXPECT_EQ(Pixel(0, 0), 0u);
  const std::uint64_t before = d3d::GlSubmissions(), driverBefore = test_support::DriverBatches();
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(device_->BeginScene(), dd::kOk);
    Box(static_cast<float>(i), 0, static_cast<float>(i + 1), 16, 0xFFFF0000);
    ASSERT_EQ(device_->EndScene(), dd::kOk);
    ASSERT_TRUE(d3d::GlRendererName().empty()) << "still current after scene " << i;
  }
  EXPECT_EQ(d3d::GlSubmissions(), before) << "the scenes were submitted one by one";
  EXPECT_EQ(Pixel(19, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(20, 8), 0u);
  EXPECT_EQ(test_support::DriverBatches() - driverBefore, 1u)
      << "0: the read-back ran no batch, the count sees nothing; more: the driver ran the scenes' draws apart";
}

// Off, and the default (the window's context) where no window lent one, give no object: the 2D path runs.
TEST(D3DContext, NoObjectWithoutAContext) {
  for (const d3d::ContextMode mode : {d3d::ContextMode::kOff, d3d::ContextMode::kWindow}) {
    d3d::SetContextMode(mode);
    std::unique_ptr<dd::DirectDraw> ddraw;
    ASSERT_EQ(dd::CreateDirectDraw(&ddraw), dd::kOk);
    std::unique_ptr<d3d::Direct3D> object;
    EXPECT_EQ(d3d::CreateDirect3D(ddraw.get(), &object), dd::kErrNoInterface);
    EXPECT_EQ(object, nullptr);
  }
  d3d::ClearContextModeOverride();
}

TEST(D3DContext, SwitchValues) {
  d3d::ClearContextModeOverride();
  const char* const saved = std::getenv("ENGINE_D3D");
  const std::string savedValue = saved != nullptr ? saved : "";
  struct Case {
    const char* value;  // null: unset
    d3d::ContextMode mode;
  };
  const Case cases[] = {{nullptr, d3d::ContextMode::kWindow}, {"", d3d::ContextMode::kWindow},
                        {"off", d3d::ContextMode::kOff},      {"0", d3d::ContextMode::kOff},
                        {"egl", d3d::ContextMode::kEgl},      {"on", d3d::ContextMode::kEgl},
                        {"1", d3d::ContextMode::kEgl},        {"gpu", d3d::ContextMode::kOff}};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ENGINE_D3D");
    } else {
      setenv("ENGINE_D3D", c.value, 1);
    }
    EXPECT_EQ(d3d::RequestedContextMode(), c.mode) << (c.value != nullptr ? c.value : "(unset)");
  }
  if (saved != nullptr) {
    setenv("ENGINE_D3D", savedValue.c_str(), 1);
  } else {
    unsetenv("ENGINE_D3D");
  }
}

}  // namespace
