/*
 * Builds GDI-style fonts on FreeType. CreateGdiFont asks fontconfig for a file and face index,
 * then opens that face with a FreeType library of the font's own and an iconv converter from CP932
 * or CP949 to UTF-32LE; it sizes the face and caches its text metrics once. GetGdiGlyphOutline
 * converts each multi-byte code to a code point through that converter and loads and renders the
 * glyph, synthesising bold and oblique where needed. It then repacks the bitmap into rows padded
 * to 4 bytes. Fontconfig calls share one process-wide configuration behind a mutex, while each
 * font's library, face and converter are released by DeleteGdiFont.
 */
#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <iconv.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/files/path.h"

namespace platform {

// Each font initialises its own FreeType library, so fonts share no FreeType state; toUnicode
// starts as iconv's failure value, which DeleteGdiFont reads as never opened.
struct GdiFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  iconv_t toUnicode = reinterpret_cast<iconv_t>(-1);
  // Set only when the matched face lacks that style itself, so a real bold or italic face is not
  // synthesised a second time.
  bool embolden = false;
  bool italic = false;
  GdiTextMetrics metrics{};
};

namespace {

// Serialises the lazy load of g_fontConfig and every fontconfig call MatchFontFile makes.
std::mutex g_fontconfigMutex;

// The process's own fontconfig configuration, loaded once and released at exit.
struct FontConfig {
  FcConfig* config = nullptr;
  ~FontConfig() {
    if (config != nullptr) FcConfigDestroy(config);
  }
};
FontConfig g_fontConfig;

// The file and face index fontconfig picks for a family name (empty: the fixed-pitch Japanese face).
bool MatchFontFile(const std::string& familyUtf8, bool bold, std::string* file, int* index) {
  std::lock_guard<std::mutex> lock(g_fontconfigMutex);
  // Loaded on the first call and then kept; if loading fails it stays null and the next call tries
  // again.
  if (g_fontConfig.config == nullptr) g_fontConfig.config = FcInitLoadConfigAndFonts();
  FcConfig* config = g_fontConfig.config;
  if (config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (familyUtf8.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  } else {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  }
  FcLangSet* langs = FcLangSetCreate();
  if (langs != nullptr) {
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Configuration substitution, then default substitution, must both run before FcFontMatch; that
  // is how an unknown family is replaced by whatever the configuration prefers.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  int faceIndex = 0;
  // FC_FILE is required for success, while a missing FC_INDEX falls back to face 0.
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
  if (ok) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    *index = faceIndex;
  }
  FcPatternDestroy(match);
  return ok;
}

// Rounds a 26.6 fixed-point value up to whole pixels: 64 gives 1, 65 gives 2, and -1 gives 0
// because the shift floors.
int Ceil26_6(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// The Unicode code point of a multi-byte character code, or 0 when it does not convert.
FT_ULong ToCodePoint(GdiFont* font, unsigned code) {
  char in[2];
  std::size_t inLen = 0;
  // Codes above 0xFF are split into a lead and a trail byte, so 0x82A0 becomes the bytes 0x82 then
  // 0xA0.
  if (code > 0xFF) {
    in[0] = static_cast<char>((code >> 8) & 0xFF);
    in[1] = static_cast<char>(code & 0xFF);
    inLen = 2;
  } else {
    in[0] = static_cast<char>(code);
    inLen = 1;
  }
  // A single ASCII byte is its own code point and skips iconv, so code 0 returns 0, which
  // GetGdiGlyphOutline accepts.
  if (inLen == 1 && static_cast<unsigned char>(in[0]) < 0x80) return code;
  std::uint32_t out[2] = {0, 0};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof(out);
  // Resets the converter's shift state so that an earlier failed or partial conversion cannot
  // affect this one.
  iconv(font->toUnicode, nullptr, nullptr, nullptr, nullptr);
  // Fails on an invalid sequence, on input left over (an incomplete character), or when nothing
  // was written; only the first UTF-32 unit is returned.
  if (iconv(font->toUnicode, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLen != 0 ||
      outLeft == sizeof(out)) {
    return 0;
  }
  return out[0];
}

}  // namespace

GdiFont* CreateGdiFont(int height, int weight, int italic, int charset, const char* faceCp932) {
  if (height == 0) height = 16;
  if (height > kMaxFontHeight || height < -kMaxFontHeight) return nullptr;
  const std::string family = faceCp932 != nullptr ? Cp932ToUtf8(faceCp932) : std::string();
  std::string file;
  int index = 0;
  // The same threshold of 600 picks a bold face here and, below, synthetic emboldening when the
  // matched face is not bold.
  if (!MatchFontFile(family, weight >= 600, &file, &index)) return nullptr;
  // An allocation failure returns null like every other failure path instead of throwing.
  GdiFont* font = new (std::nothrow) GdiFont;
  if (font == nullptr) return nullptr;
  font->toUnicode = iconv_open("UTF-32LE", charset == kCharsetHangeul ? "CP949" : "CP932");
  // DeleteGdiFont checks each member against its initial value, so it can release a font that is
  // only partly built.
  if (font->toUnicode == reinterpret_cast<iconv_t>(-1) || FT_Init_FreeType(&font->library) != 0 ||
      FT_New_Face(font->library, file.c_str(), index, &font->face) != 0) {
    DeleteGdiFont(font);
    return nullptr;
  }
  FT_Face face = font->face;
  FT_Size_RequestRec request{};
  request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
  // Positive heights request the cell height (ascender plus descender) and negative ones the
  // nominal em height, both in 26.6 units: height 20 or -20 requests 1280.
  request.height = static_cast<FT_Long>(height > 0 ? height : -height) * 64;
  // Bitmap-only faces are refused because glyphs are loaded with FT_LOAD_NO_BITMAP and synthesised
  // from outlines.
  if (!FT_IS_SCALABLE(face) || FT_Request_Size(face, &request) != 0) {
    DeleteGdiFont(font);
    return nullptr;
  }
  font->embolden = weight >= 600 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
  font->italic = italic != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
  const FT_Size_Metrics& m = face->size->metrics;
  GdiTextMetrics& tm = font->metrics;
  tm.ascent = Ceil26_6(m.ascender);
  tm.descent = Ceil26_6(-m.descender);
  tm.height = tm.ascent + tm.descent;
  tm.maxCharWidth = Ceil26_6(m.max_advance);
  // Emboldening widens every glyph by about a 24th of the em; slanting moves the top right by a fifth of it.
  const int em = static_cast<int>(m.y_ppem);
  // For an em of 24 pixels, emboldening adds 1 and slanting adds 5 to maxCharWidth.
  if (font->embolden) tm.maxCharWidth += (em + 23) / 24;
  if (font->italic) tm.maxCharWidth += (em + 4) / 5;
  return font;
}

// Accepts null; the face is closed before the library that owns it is done.
void DeleteGdiFont(GdiFont* font) {
  if (font == nullptr) return;
  if (font->face != nullptr) FT_Done_Face(font->face);
  if (font->library != nullptr) FT_Done_FreeType(font->library);
  if (font->toUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(font->toUnicode);
  delete font;
}

// Copies the metrics cached at creation; nothing is measured again.
int GetGdiTextMetrics(const GdiFont* font, GdiTextMetrics* out) {
  if (font == nullptr || out == nullptr) return -1;
  *out = font->metrics;
  return 0;
}

long GetGdiGlyphOutline(GdiFont* font, unsigned code, int format, GdiGlyphMetrics* metrics, std::size_t bufferSize,
                        void* buffer) {
  // Only the two bitmap formats are served, and any other returns -1 before the code is converted.
  if (font == nullptr || metrics == nullptr || (format != kGgoBitmap && format != kGgoGray4Bitmap)) return -1;
  const FT_ULong cp = ToCodePoint(font, code);
  // A converted 0 is a failure unless the code itself was 0.
  if (cp == 0 && code != 0) return -1;
  FT_Face face = font->face;
  // A code point the face lacks yields glyph index 0, which renders the face's missing-glyph shape
  // rather than failing.
  const FT_UInt glyph = FT_Get_Char_Index(face, cp);
  const bool mono = format == kGgoBitmap;
  // Skipping embedded bitmaps leaves an outline in the slot that can be emboldened and slanted,
  // and the mono target hints it for 1-bit output.
  const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, glyph, loadFlags) != 0) return -1;
  FT_GlyphSlot slot = face->glyph;
  // Synthesis has to come before FT_Render_Glyph, which replaces the outline with a bitmap.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (font->embolden) FT_GlyphSlot_Embolden(slot);
    if (font->italic) FT_GlyphSlot_Oblique(slot);
  }
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return -1;
  const FT_Bitmap& bm = slot->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  metrics->blackBoxX = w;
  metrics->blackBoxY = h;
  metrics->originX = slot->bitmap_left;
  metrics->originY = slot->bitmap_top;
  // The 26.6 advance is rounded to nearest: 1000 (15.625 px) gives 16.
  metrics->cellIncX = static_cast<int>((slot->advance.x + 32) >> 6);
  // A mono row takes one 32-bit word per 32 pixels, so width 33 gives pitch 8; a grey row rounds
  // the byte width up to 4, so width 5 gives 8.
  const std::size_t pitch = mono ? static_cast<std::size_t>((w + 31) / 32) * 4 : static_cast<std::size_t>((w + 3) & ~3);
  const std::size_t size = pitch * static_cast<std::size_t>(h);
  // Without a buffer, or with one too small, only the metrics are filled and the needed size is
  // returned, so a caller can ask first; an empty glyph returns 0.
  if (buffer == nullptr || bufferSize < size) return static_cast<long>(size);
  auto* out = static_cast<std::uint8_t*>(buffer);
  // Clears the padding bytes that the row copies below leave unwritten.
  std::memset(out, 0, size);
  for (int y = 0; y < h; ++y) {
    // Source rows step by FreeType's own pitch, which differs from the padded destination pitch.
    const std::uint8_t* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::uint8_t* dst = out + static_cast<std::size_t>(y) * pitch;
    if (mono) {
      // FreeType's mono rows are already 1 bit per pixel, most significant bit first, so only the
      // (w + 7) / 8 bytes holding pixels are copied.
      std::memcpy(dst, src, static_cast<std::size_t>((w + 7) / 8));
    } else {
      // Grey values are rescaled from a maximum of num_grays - 1 to 0..16 with rounding: with 256
      // greys, 255 maps to 16 and 128 maps to 8.
      const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
      for (int x = 0; x < w; ++x) {
        // A bitmap that came out 1-bit despite the grey request is expanded bit by bit to 0 or 16.
        dst[x] = bm.pixel_mode == FT_PIXEL_MODE_MONO
                     ? static_cast<std::uint8_t>(((src[x >> 3] >> (7 - (x & 7))) & 1) * 16)
                     : static_cast<std::uint8_t>((src[x] * 16 + levels / 2) / levels);
      }
    }
  }
  return static_cast<long>(size);
}

}  // namespace platform
