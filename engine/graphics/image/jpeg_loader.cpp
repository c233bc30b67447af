/*
 * Decodes JPEG streams into a GraphImage through libjpeg. A custom source manager pulls data from
 * a StreamSource in 4096-byte chunks, and an error manager longjmps back into LoadJpegImage.
 * SetJpegStreamSource records the stream and the byte count from its current position; libjpeg
 * then calls JpegFillInput and JpegSkipInput as it needs bytes. LoadJpegImage reads the header,
 * refuses oversized or unsupported images, decodes scanline by scanline into one block, and sets
 * the image's format, size and pitch.
 */
#include "engine/graphics/image/jpeg_loader.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>

#include "engine/core/mem_alloc.h"
#include "engine/graphics/image/image_decode.h"

namespace {

constexpr int kJpegInputBufferSize = 4096;

// libjpeg's error manager followed by the loader's jump buffer.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg's source manager followed by the stream state.
struct JpegSourceManager {
  jpeg_source_mgr pub;
  JOCTET* buffer;
  // Nonzero until the first successful read, so a stream that yields nothing at all is an error
  // rather than a truncated image.
  std::uint32_t startOfFile;
  StreamSource* source;
  // End of stream minus the position at set-up, measured once in SetJpegStreamSource.
  std::uint32_t available;
};

// A stream that does not start like a JPEG file is simply another format (the decoders are tried in turn), so that
// refusal goes unreported; every other error is printed as libjpeg does.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  if (cinfo->err->msg_code != JERR_NO_SOI) (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void JpegInitSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegSourceManager*>(cinfo->src)->startOfFile = 1; }

boolean JpegFillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegSourceManager*>(cinfo->src);
  StreamSource* stream = src->source;
  const int position = stream->functions.tell(stream->handle);
  // n starts as available minus the current position. It drops to 0 when tell fails or when the
  // subtraction wraps above available, and is then capped at the buffer size.
  std::uint32_t n = position < 0 ? 0 : src->available - static_cast<std::uint32_t>(position);
  if (n > static_cast<std::uint32_t>(src->available)) n = 0;
  if (n > kJpegInputBufferSize) n = kJpegInputBufferSize;
  int got = 0;
  if (n > 0) got = stream->functions.read(src->buffer, 1, static_cast<int>(n), stream->handle);
  if (got > 0) {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(got);
    src->startOfFile = 0;
    return TRUE;
  }
  // With nothing ever read, decoding stops through JpegErrorExit. Later, running out only warns
  // and ends the image with the marker below.
  if (src->startOfFile != 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  // A fake end-of-image marker.
  src->buffer[0] = 0xFF;
  src->buffer[1] = JPEG_EOI;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = 2;
  src->startOfFile = 0;
  return TRUE;
}

void JpegSkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // JpegFillInput always leaves at least one byte or exits, so each pass makes progress.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    JpegFillInput(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the manager and its buffer live in libjpeg's permanent pool.
void JpegTermSource(j_decompress_ptr) {}

void SetJpegStreamSource(j_decompress_ptr cinfo, StreamSource* source) {
  // Allocated once in the permanent pool and freed by jpeg_destroy_decompress. A repeated call
  // only rewires the callbacks and the stream.
  if (cinfo->src == nullptr) {
    auto* manager = static_cast<JpegSourceManager*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSourceManager)));
    manager->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegInputBufferSize));
    cinfo->src = &manager->pub;
  }
  auto* manager = reinterpret_cast<JpegSourceManager*>(cinfo->src);
  manager->pub.init_source = JpegInitSource;
  manager->pub.fill_input_buffer = JpegFillInput;
  manager->pub.skip_input_data = JpegSkipInput;
  manager->pub.resync_to_restart = jpeg_resync_to_restart;
  manager->pub.term_source = JpegTermSource;
  // Seeks to the end and back to measure the bytes ahead. For example, at position 10 in a
  // 100-byte stream, available becomes 90.
  const int position = source->functions.tell(source->handle);
  source->functions.seek(source->handle, 0, 2);
  const int end = source->functions.tell(source->handle);
  source->functions.seek(source->handle, position, 0);
  manager->source = source;
  manager->available = static_cast<std::uint32_t>(end - position);
  // An empty buffer makes libjpeg's first read go through JpegFillInput.
  manager->pub.bytes_in_buffer = 0;
  manager->pub.next_input_byte = nullptr;
}

}  // namespace

int LoadJpegImage(StreamSource* source, GraphImage* image) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JpegErrorExit;
  std::uint8_t* volatile pixels = nullptr;
  if (setjmp(error.jump)) {
    if (pixels != nullptr) MemFree(pixels);
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  SetJpegStreamSource(&cinfo, source);
  // Reads up to the first scan. A stream without a start-of-image marker leaves through the
  // handler without a message.
  jpeg_read_header(&cinfo, TRUE);
  // Refused before the library sets up its buffers for the picture.
  if (static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height * cinfo.num_components > kMaxImageBytes) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  // Colour comes out as blue, green, red; grey as one byte. Four-component (CMYK) images are refused.
  if (cinfo.num_components == 3 && (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB)) {
    cinfo.out_color_space = JCS_EXT_BGR;
  } else if (cinfo.num_components != 1) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  // Bytes per output row with no padding; for example, 640 wide with 3 components gives 1920.
  const std::int64_t rowSize = static_cast<std::int64_t>(components) * cinfo.output_width;
  if ((components != 1 && components != 3) || rowSize * cinfo.output_height > kMaxImageBytes) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  pixels = static_cast<std::uint8_t*>(ENGINE_ALLOC(static_cast<int>(rowSize * cinfo.output_height)));
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + static_cast<std::int64_t>(cinfo.output_scanline) * rowSize;
    // A short read is raised as a library error so that the handler frees pixels.
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
  }
  jpeg_finish_decompress(&cinfo);
  if (components == 1) {
    SetupGray8ColorData(&image->colorData);
  } else {
    SetupRGB24ColorData(&image->colorData);
  }
  image->width = static_cast<int>(cinfo.output_width);
  image->height = static_cast<int>(cinfo.output_height);
  // The pitch equals the row size, so rows are packed with no padding.
  image->pitch = static_cast<int>(rowSize);
  image->pixels = pixels;
  jpeg_destroy_decompress(&cinfo);
  return 0;
}
