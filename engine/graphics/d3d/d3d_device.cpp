// The Direct3D layer's start-up, shut-down and rebuild: the object, the device choice, the Z and texture formats,
// the device record with its default states, and the small device-level operations.
#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/mask.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface_data.h"

namespace d3d = platform::d3d;

// g_D3D holds the one Direct3D object, the chosen device description, the Z and texture formats
// and the global flags; g_D3DDevices is the fixed table of device records indexed by handle.
Direct3DState g_D3D{};
Direct3DDeviceRecord g_D3DDevices[kMaxD3DDevices];

namespace {

// Both records are 32 bytes in the same field order, so a byte copy converts one into the other,
// and the static_assert stops a size change from compiling.
DDPixelFormat ToDD(const d3d::PixelFormat& f) {
  DDPixelFormat out{};
  static_assert(sizeof(out) == sizeof(f));
  std::memcpy(&out, &f, sizeof out);
  return out;
}

// Vertices carry z 0 and rhw 1 from the start (the drawers write positions, colours and coordinates only); the
// blend format's specular colour is white.
void PrefillBuffers(Direct3DDeviceRecord* r) {
  // buffers[] points at the three vertex arrays in vertex-type order, 0 to 2, and writePointer is
  // taken from it later.
  r->buffers[0] = r->buffer0;
  r->buffers[1] = r->buffer1;
  r->buffers[2] = r->buffer2;
  const D3DPlainVertex plain{0, 0, 0.0f, 1.0f, 0};
  // Strides 20, 28 and 40 are the byte sizes of the plain, textured and blend vertices, and every
  // slot is filled with its prototype.
  for (int i = 0; i < kBatchCapacity[0]; ++i) std::memcpy(r->buffer0 + i * 20, &plain, 20);
  const D3DVertex textured{0, 0, 0.0f, 1.0f, 0, 0, 0};
  for (int i = 0; i < kBatchCapacity[1]; ++i) std::memcpy(r->buffer1 + i * 28, &textured, 28);
  const D3DBlendVertex blend{0, 0, 0.0f, 1.0f, 0, 0xFFFFFFFF, 0, 0, 0, 0};
  for (int i = 0; i < kBatchCapacity[2]; ++i) std::memcpy(r->buffer2 + i * 40, &blend, 40);
}

// Logs the texture size limits, the power-of-two and square-only caps, and the depth, widths and
// masks of slots 0-1 (plain) and 2-3 (alpha), indented one level.
void LogCapabilities() {
  IncreaseLogIndent();
  LogPrintf("テクスチャ最大幅:%u 最小幅:%u ", static_cast<unsigned>(g_D3D.maxTextureLength),
            static_cast<unsigned>(g_D3D.minTextureLength));
  LogPrintf("描画制限: D_D3DPTEXTURECAPS_POW2 = %d  D_D3DPTEXTURECAPS_SQUAREONLY = %d ",
            (g_D3D.deviceDesc.textureCaps & d3d::kTextureCapsPow2) != 0 ? 1 : 0,
            (g_D3D.deviceDesc.textureCaps & d3d::kTextureCapsSquareOnly) != 0 ? 1 : 0);
  WriteLog("テクスチャピクセルフォーマット\n");
  WriteLog("\t通常グラフィック用\n");
  for (int i = 0; i < 2; ++i) {
    const ColorData& c = g_D3D.formats[i].colorData;
    LogPrintf("\t\t BIT:%u  RED:%u  GREEN:%u  BLUE:%u ", c.bitsPerPixel, c.widthR, c.widthG, c.widthB);
    LogPrintf("\t\t RED:%06x GREEN:%06x BLUE:%06x \n", c.maskR, c.maskG, c.maskB);
  }
  WriteLog("\tアルファチャンネル付きグラフィック用\n");
  for (int i = 2; i < 4; ++i) {
    const ColorData& c = g_D3D.formats[i].colorData;
    LogPrintf("\t\t BIT:%u  ALPHA:%u  RED:%u  GREEN:%u  BLUE:%u ", c.bitsPerPixel, c.widthA, c.widthR, c.widthG,
              c.widthB);
    LogPrintf("\t\t ALPHA:%08x RED:%08x GREEN:%08x BLUE:%08x \n", c.maskA, c.maskR, c.maskG, c.maskB);
  }
  DecreaseLogIndent();
}

// Shared failure exit of InitDirect3D: it logs the message if there is one, optionally releases
// the device records, drops the Direct3D object and returns -1.
int FailInit(const char* message, bool releaseRecords) {
  if (message != nullptr) WriteLog(message);
  if (releaseRecords) G_D3D_ReleaseAllDevices();
  g_D3D.object.reset();
  return -1;
}

// The enumeration callbacks of the device start-up: each returns true to go on, false to stop.
struct DeviceChoice {
  // screenBits is the depth a device must render at, and found records whether any device
  // qualified.
  int screenBits;
  bool found;
};

// Takes a HAL or T&L HAL device that renders at the screen depth; the T&L HAL ends the search.
bool EnumD3DDeviceCallback(const std::string&, const std::string&, const d3d::DeviceDesc& desc, DeviceChoice* c) {
  if (desc.guid != d3d::DeviceGuid::kHal && desc.guid != d3d::DeviceGuid::kTnLHal) return true;
  // Only 16- and 32-bit screens are matched; any other depth gives need 0, and every device is
  // passed over.
  const std::uint32_t need = c->screenBits == 16 ? d3d::kBitDepth16 : c->screenBits == 32 ? d3d::kBitDepth32 : 0;
  if (need == 0 || (desc.renderBitDepths & need) == 0) return true;
  c->found = true;
  g_D3D.deviceDesc = desc;
  // deviceDesc is overwritten on every match, so the last device accepted is the one kept.
  return desc.guid != d3d::DeviceGuid::kTnLHal;
}

// The first plain 16-bit Z format becomes the Z-buffer format.
bool EnumZBufferFormatCallback(const d3d::PixelFormat* f, bool* found) {
  // A null format ends the enumeration without a choice.
  if (f == nullptr) return false;
  // The flags must equal the Z-buffer flag exactly, so formats carrying any further flag are
  // passed over.
  if (f->flags != platform::dd::kPfZBuffer || f->fourCC != 0 || f->bitCount != 16) return true;
  g_D3D.zFormat = ToDD(*f);
  *found = true;
  return false;
}

// screen is the screen's format, which is preferred for the plain slots; found16 records whether a
// 16-bit plain format appeared.
struct TextureFormatChoice {
  const ColorData* screen;
  bool found16;
};

// Places an RGB texture format in its slot: alpha formats by their alpha mask, plain ones by depth (the screen's own
// format wins a slot already taken).
bool EnumTextureFormatCallback(const d3d::PixelFormat& f, TextureFormatChoice* c) {
  // Luminance, bump, FourCC and alpha-only formats are skipped, leaving RGB formats.
  if ((f.flags & (d3d::kPfLuminance | d3d::kPfBumpLuminance | d3d::kPfBumpDuDv)) != 0 ||
      (f.flags & platform::dd::kPfFourCC) != 0 || (f.flags & d3d::kPfAlpha) != 0)
    return true;
  DDPixelFormat pf = ToDD(f);
  ColorData colour{};
  CreateColorDataFromPixelFormat(&pf, &colour);
  auto place = [&](int slot) { g_D3D.formats[slot] = TextureFormatEntry{pf, colour}; };
  // Slot 2 takes 4-bit alpha (0xF000), slot 4 takes 1-bit alpha (0x8000), and slots 3 and 5 both
  // take 8-bit alpha; a later format with the same mask overwrites an earlier one.
  if ((f.flags & platform::dd::kPfAlphaPixels) != 0) {
    if (f.maskA == 0xF000) place(2);
    else if (f.maskA == 0x8000) place(4);
    else if (f.maskA == 0xFF000000) {
      place(3);
      place(5);
    }
    return true;
  }
  const int slot = f.bitCount == 16 ? 0 : f.bitCount == 32 ? 1 : -1;
  if (slot < 0) return true;
  if (slot == 0) c->found16 = true;
  // An empty slot takes the first format of its depth, and a format equal to the screen's replaces
  // whatever is there.
  if (g_D3D.formats[slot].colorData.bitsPerPixel == 0 ||
      (c->screen != nullptr && IsSameColorFormat(&colour, c->screen) != 0))
    place(slot);
  return true;
}

}  // namespace

// The low 16 bits of the handle are the table index. The result is null when Direct3D was never
// set up, when the index is outside the table, or when the record is free.
Direct3DDeviceRecord* D3DRecord(int device) {
  if (g_D3D.initialised == 0 && g_D3D.object == nullptr) return nullptr;
  const int index = device & 0xFFFF;
  if (index < 0 || index >= kMaxD3DDevices || g_D3DDevices[index].inUse == 0) return nullptr;
  return &g_D3DDevices[index];
}

Direct3DDeviceRecord* CurrentD3DRecord() { return D3DRecord(g_D3D.currentDevice); }

int IsDirect3DUp() { return g_D3D.initialised; }

// Returns -1 if an object already exists. Otherwise it resets the globals, creates the object,
// picks the device, Z format and texture formats, and sets initialised only after every step
// succeeds.
int InitDirect3D() {
  if (g_D3D.object != nullptr) return -1;
  WriteLog("Direct3D 関連の初期化を行います\n");
  g_D3D.currentDevice = 0;
  g_D3D.deviceDesc = {};
  g_D3D.zFormat = {};
  std::memset(static_cast<void*>(g_D3D.formats), 0, sizeof g_D3D.formats);
  g_D3D.minTextureLength = g_D3D.maxTextureLength = 0;
  g_D3D.flushAfterEachDraw = g_D3D.suppressed = g_D3D.fourCornerWord = g_D3D.initialised = 0;
  g_D3D.copyMethodPlain = g_D3D.copyMethodAlpha = 0;
  WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得します\n");
  if (DirectDrawDevice() == nullptr || d3d::CreateDirect3D(DirectDrawDevice(), &g_D3D.object) != platform::dd::kOk)
    return WriteLog("Direct3Dオブジェクトの作成に失敗しました\n");
  // Registers the batch flush as the object's before-read-back hook.
  g_D3D.object->SetBeforeReadBack(G_D3D_FlushVertexBatch);
  WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得しました\n");

  // Device: the T&L HAL when it renders at the screen depth, else the last HAL that does.
  DeviceChoice choice{GetScreenColorBitDepth(), false};
  g_D3D.object->EnumDevices([&](const std::string& description, const std::string& name, const d3d::DeviceDesc& desc) {
    return EnumD3DDeviceCallback(description, name, desc, &choice);
  });
  if (!choice.found) return FailInit("現在の画面モードで使用できる描画デバイスが見つかりませんでした\n", false);

  bool zFound = false;
  g_D3D.object->EnumZBufferFormats(d3d::DeviceGuid::kHal,
                                   [&](const d3d::PixelFormat* f) { return EnumZBufferFormatCallback(f, &zFound); });
  if (!zFound) return FailInit("使用可能なＺバッファが見つかりませんでした\n", true);

  // The first device renders into the back surface, and its handle becomes the current device.
  const int handle = CreateDirect3DDevice(GetBackSurface());
  if (handle < 0) return FailInit(nullptr, false);
  g_D3D.currentDevice = handle;
  Direct3DDeviceRecord* r = &g_D3DDevices[handle];
  // Clamp addressing is set from stage 3 down, and only a failure at stage 0 ends start-up.
  for (int stage = 3; stage >= 0; --stage) {
    if (r->device->SetTextureStageState(stage, d3d::kTssAddress, d3d::kAddressClamp) != platform::dd::kOk && stage == 0)
      return FailInit(nullptr, true);
  }

  // Texture formats.
  TextureFormatChoice formats{GetScreenColorData(), false};
  r->device->EnumTextureFormats([&](const d3d::PixelFormat& f) { return EnumTextureFormatCallback(f, &formats); });
  // At least one 16-bit plain format is required.
  const bool found16 = formats.found16;
  if (!found16) return FailInit("使用可能なテクスチャフォーマットが見つかりませんでした\n", true);
  // Empty slots copy a filled one in this order, so chains work: 5 copies 3 after 3 was filled
  // from 2, and the draw-valid slots 6-8 copy 0, 1 and 3.
  auto fill = [](int slot, int from) {
    if (g_D3D.formats[slot].colorData.bitsPerPixel == 0) g_D3D.formats[slot] = g_D3D.formats[from];
  };
  fill(1, 0);
  fill(3, 2);
  fill(4, 2);
  fill(5, 3);
  fill(6, 0);
  fill(7, 1);
  fill(8, 3);

  g_D3D.flushAfterEachDraw = 1;
  const d3d::DeviceDesc& desc = g_D3D.deviceDesc;
  const std::uint32_t minEdge = std::min(desc.minTextureWidth, desc.minTextureHeight);
  const std::uint32_t maxEdge = std::min(desc.maxTextureWidth, desc.maxTextureHeight);
  // The smaller of width and height is used for each limit, and a zero limit falls back to 32 or
  // 256.
  g_D3D.minTextureLength = minEdge == 0 ? 32 : static_cast<int>(minEdge);
  g_D3D.maxTextureLength = maxEdge == 0 ? 256 : static_cast<int>(maxEdge);
  g_D3D.copyMethodPlain = g_D3D.copyMethodAlpha = -1;
  g_D3D.suppressed = 0;
  g_D3D.fourCornerWord = 0;
  LogCapabilities();
  WriteLog("Direct3D 関連の初期化は正常に終了しました\n");
  g_D3D.initialised = 1;
  return 0;
}

// Takes the first free record, creates a device on target, and sets clamp addressing, point
// filtering and fixed render states. It stores the same values in the record's cache and resends
// them through ReapplyDeviceStates. Returns the index, or -1 when there is no object, no target or
// no free record.
int CreateDirect3DDevice(platform::dd::Surface* target) {
  if (g_D3D.object == nullptr || target == nullptr) return -1;
  int index = -1;
  for (int i = 0; i < kMaxD3DDevices && index < 0; ++i) {
    if (g_D3DDevices[i].inUse == 0) index = i;
  }
  if (index < 0) return -1;
  Direct3DDeviceRecord* r = &g_D3DDevices[index];
  // The record is cleared first, so nothing survives from a device that used the slot before.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  WriteLog("３Ｄデバイスを作成します... ");
  d3d::Device* device = nullptr;
  if (g_D3D.object->CreateDevice(g_D3D.deviceDesc.guid, target, &device) != platform::dd::kOk)
    return WriteLog("３Ｄデバイスの作成に失敗しました\n");
  r->device = device;
  PrefillBuffers(r);
  for (int i = 0; i < 4; ++i) device->SetTextureStageState(i, d3d::kTssAddress, d3d::kAddressClamp);
  for (int i = 0; i < 4; ++i) {
    device->SetTextureStageState(i, d3d::kTssMagFilter, d3d::kFilterPoint);
    device->SetTextureStageState(i, d3d::kTssMinFilter, d3d::kFilterPoint);
  }
  device->SetRenderState(d3d::kRsColorKeyBlendEnable, 0);
  device->SetRenderState(d3d::kRsCullMode, 1);
  device->SetRenderState(d3d::kRsLighting, 0);
  device->SetRenderState(d3d::kRsTexturePerspective, 0);
  device->SetRenderState(d3d::kRsShadeMode, d3d::kShadeFlat);
  device->SetRenderState(d3d::kRsColorKeyEnable, 0);
  device->SetRenderState(d3d::kRsDitherEnable, 0);
  // The cache as the device now holds it.
  r->borderParam = -1;
  r->stageSetupPending = 1;
  for (auto& s : r->stages) {
    s.texture = nullptr;
    s.states[0] = d3d::kTaDiffuse;
    s.states[1] = d3d::kTaCurrent;
    s.states[2] = d3d::kOpSelectArg1;
    s.states[3] = d3d::kTaDiffuse;
    s.states[4] = d3d::kTaCurrent;
    s.states[5] = d3d::kOpSelectArg1;
  }
  r->filter = 0;
  r->zEnable = 1;
  r->zWrite = 1;
  r->shadeMode = d3d::kShadeFlat;
  r->addressMode = d3d::kAddressClamp;
  r->perspective = 0;
  r->colorKeyEnable = 0;
  // Vertex type 1, the textured layout, is current, so writing starts at buffer1.
  r->writePointer = r->buffers[1];
  r->vertexType = 1;
  r->primitiveType = 0;
  r->viewport = d3d::Viewport{
      0, 0, static_cast<std::uint32_t>(target->Width()), static_cast<std::uint32_t>(target->Height()), 0.0f, 1.0f};
  // inUse must be set before ReapplyDeviceStates, because D3DRecord refuses free records.
  r->inUse = 1;
  r->baseTarget = d3d::RenderTarget{target, nullptr};
  ReapplyDeviceStates(index);
  WriteLog("３Ｄデバイスの作成に成功しました\n");
  return index;
}

// Sends the record's cached viewport, colour key, filter, Z, perspective and shade settings to its
// device, with resendAll held at 1 while the setters run.
void ReapplyDeviceStates(int handle) {
  Direct3DDeviceRecord* r = D3DRecord(handle);
  if (r == nullptr || r->device == nullptr) return;
  r->resendAll = 1;
  G_D3D_SetViewport(handle, r->viewport);
  const int key = r->colorKeyEnable;
  G_D3D_SetColorKeyEnable(handle, key);
  G_D3D_SetColorKeyEnable(handle, 0);
  G_D3D_ApplyDefaultStates(handle);
  G_D3D_SetTextureFilter(handle, r->filter);
  G_D3D_ApplyDrawStates(handle);
  G_D3D_SetZEnable(handle, r->zEnable);
  G_D3D_SetZWriteEnable(handle, r->zWrite);
  G_D3D_SetTexturePerspective(handle, r->perspective);
  G_D3D_SetShadeMode(handle, r->shadeMode);
  r->resendAll = 0;
}

// Ends the scene and unbinds the texture before deleting the textures and devices, then drops the
// object. Returns -1 when there is no object.
int TerminateDirect3D() {
  if (g_D3D.object == nullptr) return -1;
  WriteLog("Direct3D 関連の終了処理を行います\n");
  G_D3D_EndScene();
  g_D3D.flushAfterEachDraw = 0;
  G_D3D_SetTexture(g_D3D.currentDevice, nullptr);
  DeleteAllSurface3DData();
  G_D3D_ReleaseAllDevices();
  g_D3D.object.reset();
  WriteLog("Direct3D 関連の終了処理は正常に終了しました\n");
  g_D3D.initialised = 0;
  return 0;
}

// Releases the current device's objects and the Direct3D object but keeps initialised set, which
// is what ReacquireDirect3D checks before rebuilding.
int ReleaseDirect3DForRestore() {
  if (g_D3D.initialised == 0) return -1;
  G_D3D_ReleaseDeviceObjects(g_D3D.currentDevice);
  WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放します\n");
  if (g_D3D.object == nullptr) {
    WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に解放されています\n");
    return 0;
  }
  g_D3D.object.reset();
  WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放しました\n");
  return 0;
}

// Creates the object again and rebuilds the current device on the primary surface. Nothing is done
// when Direct3D was never started or when the object still exists.
int ReacquireDirect3D() {
  if (g_D3D.initialised == 0) return 0;
  WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得します\n");
  if (g_D3D.object != nullptr) {
    WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に取得されていますn");
    return 0;
  }
  if (DirectDrawDevice() == nullptr || d3d::CreateDirect3D(DirectDrawDevice(), &g_D3D.object) != platform::dd::kOk)
    return WriteLog("Direct3Dオブジェクトの作成に失敗しました\n");
  g_D3D.object->SetBeforeReadBack(G_D3D_FlushVertexBatch);
  WriteLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは正常に取得されました\n");
  Direct3DDeviceRecord* r = CurrentD3DRecord();
  if (r != nullptr) {
    // The device is made again on the primary surface; the current draw target's surface is set on it afterwards.
    r->baseTarget = d3d::RenderTarget{GetPrimarySurface(), nullptr};
    r->currentTarget = G_D3D_DrawTargetOf(g_GraphDrawState.DrawScreen);
  }
  return RecreateDirect3DDevice(g_D3D.currentDevice);
}

// Returns 0 at once if the record still has a device. Otherwise it creates one on baseTarget,
// clears the cached textures and pending vertices, recreates each texture's storage and resends
// the viewport and states.
int RecreateDirect3DDevice(int handle) {
  Direct3DDeviceRecord* r = D3DRecord(handle);
  if (g_D3D.object == nullptr || r == nullptr) return -1;
  if (r->device != nullptr) return 0;
  WriteLog("３Ｄデバイスを作成します... ");
  d3d::Device* device = nullptr;
  if (g_D3D.object->CreateDevice(g_D3D.deviceDesc.guid, r->baseTarget.surface, &device) != platform::dd::kOk)
    return WriteLog("３Ｄデバイスの作成に失敗しました\n");
  r->device = device;
  device->SetRenderState(d3d::kRsDitherEnable, 0);
  WriteLog("３Ｄデバイスの作成に成功しました\n");
  r->resendAll = 1;
  for (auto& s : r->stages) s.texture = nullptr;
  r->texture = nullptr;
  r->blendTexture = nullptr;
  r->pendingCount = 0;
  r->writePointer = r->buffers[r->vertexType];
  r->sceneOpen = 0;
  // Every texture gets its storage back and its pixels reloaded.
  int met = 0;
  // met counts occupied slots, so the scan stops once all count textures have been found.
  for (int i = 0; i < kMaxSurface3D && met < g_Surface3DTable.count; ++i) {
    Surface3DData* tile = g_Surface3DTable.slots[i];
    if (tile == nullptr) continue;
    ++met;
    CreateSurfaceData(tile->Texture);
  }
  G_D3D_SetTargetViewport(0);
  ReapplyDeviceStates(handle);
  G_D3D_ApplyDrawStates(handle);
  r->resendAll = 0;
  return 0;
}

// Flushes pending vertices before switching target, then renders into the mask scratch surface or
// into the draw screen's target.
int G_D3D_SetTargetViewport(int maskTarget) {
  if (g_D3D.object == nullptr) return -1;
  G_D3D_FlushVertexBatch();
  Direct3DDeviceRecord* r = CurrentD3DRecord();
  if (r == nullptr) return -1;
  const GraphDrawState& st = g_GraphDrawState;
  platform::dd::Surface* scratch = maskTarget != 0 ? GetMaskSurface() : nullptr;
  const d3d::RenderTarget target =
      scratch != nullptr ? d3d::RenderTarget{scratch, nullptr} : G_D3D_DrawTargetOf(st.DrawScreen);
  G_D3D_SetRenderTarget(g_D3D.currentDevice, target);
  if (scratch != nullptr && IsDrawingToFrontInWindow() == 1) {
    // The scratch keeps the front screen's draw-area coordinates, without the window's client origin.
    g_D3D.suppressed = 0;
    const RECT& a = st.DrawArea;
    const d3d::Viewport v{static_cast<std::uint32_t>(a.left),
                          static_cast<std::uint32_t>(a.top),
                          static_cast<std::uint32_t>(a.right - a.left),
                          static_cast<std::uint32_t>(a.bottom - a.top),
                          0.0f,
                          1.0f};
    return G_D3D_SetViewport(g_D3D.currentDevice, v) < 0 ? -1 : 0;  // a failure is logged there
  }
  // The draw target's own viewport: a refusal (an empty draw area, no target) leaves the last one set.
  G_D3D_SetViewportRect(&st.DrawArea);
  return 0;
}

// Flushes batched vertices before the scene is closed.
void G_D3D_EndScene() {
  if (CurrentD3DRecord() == nullptr) return;
  G_D3D_FlushDeviceBatch(g_D3D.currentDevice);
  G_D3D_EndSceneOnDevice(g_D3D.currentDevice);
}

int DeleteAllSurface3DData() {
  if (g_D3D.object == nullptr && g_D3D.initialised == 0) return -1;
  // Only slots below highMark are scanned, and each occupied one is deleted by its handle.
  for (int i = 0; i < g_Surface3DTable.highMark; ++i) {
    if (g_Surface3DTable.slots[i] != nullptr) DeleteSurface3DData(g_Surface3DTable.HandleOf(i));
  }
  return 0;
}

int ResetSurface3DDataTable() { return g_D3D.object != nullptr ? DeleteAllSurface3DData() : -1; }

const ColorData* GetTextureColorData(int alphaChannel, int alphaTest, int bits32, int drawValid) {
  GraphFlagBytes flags{};
  flags.AlphaChFlag = static_cast<std::uint8_t>(alphaChannel);
  flags.AlphaTestFlag = static_cast<std::uint8_t>(alphaTest);
  flags.DrawValid = static_cast<std::uint8_t>(drawValid);
  flags.ColorBitDepth = static_cast<std::uint8_t>(bits32 != 0 ? 32 : 16);
  return SelectTextureColorData(&flags);
}

// 0/1 are plain 16/32-bit, 2/3 alpha channel, 4/5 alpha test, 6/7 draw-valid and 8 draw-valid with
// alpha, and any depth other than 16 counts as 32. For example, alpha test on at depth 32 without
// DrawValid gives 5.
int GetTextureFormatIndex(const GraphFlagBytes* flags) {
  const int d = flags->ColorBitDepth == 16 ? 0 : 1;
  if (flags->DrawValid != 0) return (flags->AlphaChFlag == 1 || flags->AlphaTestFlag == 1) ? 8 : 6 + d;
  if (flags->AlphaChFlag != 0) return 2 + d;
  if (flags->AlphaTestFlag != 0) return 4 + d;
  return d;
}

const ColorData* SelectTextureColorData(const GraphFlagBytes* flags) {
  return &g_D3D.formats[GetTextureFormatIndex(flags)].colorData;
}

// Only slots 0..8 exist, and any other index gives null.
const TextureFormatEntry* GetTextureFormat(int index) {
  return index >= 0 && index < 9 ? &g_D3D.formats[index] : nullptr;
}

const ColorData* GetTextureFormatColorData(int index) {
  return index >= 0 && index < 9 ? &g_D3D.formats[index].colorData : nullptr;
}

const DDPixelFormat* GetZBufferPixelFormat() { return &g_D3D.zFormat; }
