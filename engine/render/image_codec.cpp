/*
 * Turns PNG and JPEG bytes into RGBA pixels and back, using libpng's simplified API for PNG and
 * TurboJPEG for JPEG. Decode picks the decoder from the leading bytes, and each decoder reads the
 * header, checks the size and only then allocates and fills the pixels. Both JPEG encoders share
 * CompressJpeg and differ only in pixel format and row length. Failures give an empty result and a
 * message through the optional error pointer, and the library's state is released on those paths
 * too.
 */
#include "engine/render/image_codec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine::image {
namespace {

// The error pointer may be null, in which case the text is dropped.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Both sides are checked before the product, so w * h stays small enough for 64 bits. The pixel
// limit is tighter than the side limit: 16384 x 8192 just passes, while 16384 x 16384 is refused.
bool SizeAcceptable(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

std::optional<Decoded> DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
  png_image img;
  // libpng requires the structure to be zeroed, with the version set, before the first call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
    SetError(error, std::string("PNG: ") + img.message);
    png_image_free(&img);
    return std::nullopt;
  }
  // Comes before the resize below, so a tiny file that claims a huge size cannot cause a huge
  // allocation.
  if (!SizeAcceptable(img.width, img.height)) {
    SetError(error, "PNG: image size " + std::to_string(img.width) + " x " + std::to_string(img.height) +
                        " is out of range");
    png_image_free(&img);
    return std::nullopt;
  }
  Decoded out;
  out.kind = FileKind::Png;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  // Must be read before the next line, which replaces the file's own format with the one wanted
  // for output.
  out.hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  img.format = PNG_FORMAT_RGBA;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  // A negative stride stores the first (top) file row last: bottom-up.
  const png_int_32 stride = -static_cast<png_int_32>(out.width * 4);
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), stride, nullptr)) {
    SetError(error, std::string("PNG: ") + img.message);
    png_image_free(&img);
    return std::nullopt;
  }
  png_image_free(&img);
  return out;
}

std::optional<Decoded> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    SetError(error, "JPEG: cannot create decoder");
    return std::nullopt;
  }
  int w = 0, h = 0, sub = 0, space = 0;
  auto* src = const_cast<unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  // Reads only the header, which gives the size needed for the check and the allocation.
  if (tjDecompressHeader3(tj, src, size, &w, &h, &sub, &space) != 0) {
    SetError(error, std::string("JPEG: ") + tjGetErrorStr2(tj));
    tjDestroy(tj);
    return std::nullopt;
  }
  if (!SizeAcceptable(w, h)) {
    SetError(error, "JPEG: image size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
    tjDestroy(tj);
    return std::nullopt;
  }
  Decoded out;
  out.kind = FileKind::Jpeg;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * h);
  // A nonzero result may be just a warning, for example for damaged or cut-off data; then the
  // pixels decoded so far are kept. Only a fatal error drops the image. The RGBA format makes
  // TurboJPEG fill alpha with 255, and hasAlpha stays false.
  if (tjDecompress2(tj, src, size, reinterpret_cast<unsigned char*>(out.pixels.data()), w, w * 4, h, TJPF_RGBA,
                    TJFLAG_BOTTOMUP) != 0 &&
      tjGetErrorCode(tj) == TJERR_FATAL) {
    SetError(error, std::string("JPEG: ") + tjGetErrorStr2(tj));
    tjDestroy(tj);
    return std::nullopt;
  }
  tjDestroy(tj);
  return out;
}

std::vector<std::uint8_t> CompressJpeg(const unsigned char* src, int width, int height, int pitch, int format,
                                       int quality, std::string* error) {
  if (width <= 0 || height <= 0) {
    SetError(error, "JPEG: empty image");
    return {};
  }
  tjhandle tj = tjInitCompress();
  if (!tj) {
    SetError(error, "JPEG: cannot create encoder");
    return {};
  }
  // Starting from null lets TurboJPEG allocate the output itself. That memory must go back through
  // tjFree, which also accepts null, so the bytes are copied into a vector first.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // TurboJPEG rejects qualities outside 1 to 100, so 0 becomes 1 and 150 becomes 100.
  quality = std::clamp(quality, 1, 100);
  std::vector<std::uint8_t> out;
  if (tjCompress2(tj, src, width, pitch, height, format, &buf, &size, TJSAMP_420, quality,
                  TJFLAG_BOTTOMUP) == 0) {
    out.assign(buf, buf + size);
  } else {
    SetError(error, std::string("JPEG: ") + tjGetErrorStr2(tj));
  }
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

}  // namespace

FileKind Detect(std::span<const std::uint8_t> bytes) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length is tested before the bytes are read, so short or empty input ends up as Unknown.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return FileKind::Png;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return FileKind::Jpeg;
  return FileKind::Unknown;
}

std::optional<Decoded> Decode(std::span<const std::uint8_t> bytes, std::string* error) {
  switch (Detect(bytes)) {
    case FileKind::Png:
      return DecodePng(bytes, error);
    case FileKind::Jpeg:
      return DecodeJpeg(bytes, error);
    case FileKind::Unknown:
      break;
  }
  // Reached only for Unknown; the message tells missing data from data in some other format.
  SetError(error, bytes.empty() ? "no image data" : "not a PNG or JPEG image");
  return std::nullopt;
}

std::vector<std::uint8_t> EncodePng(const Color32* pixels, int width, int height, bool withAlpha,
                                    std::string* error) {
  if (width <= 0 || height <= 0 || !pixels) {
    SetError(error, "PNG: empty image");
    return {};
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgb;
  const void* src = pixels;
  // Negative, so libpng takes the buffer's last row as the top row of the file. A width of 100
  // gives -400 with alpha and -300 for the RGB copy below.
  png_int_32 stride = -static_cast<png_int_32>(width * 4);
  if (!withAlpha) {
    img.format = PNG_FORMAT_RGB;
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // Packs the pixels without alpha, so a 2 x 2 image shrinks from 16 bytes to 12.
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
      rgb[i * 3] = pixels[i].r;
      rgb[i * 3 + 1] = pixels[i].g;
      rgb[i * 3 + 2] = pixels[i].b;
    }
    src = rgb.data();
    stride = -static_cast<png_int_32>(width * 3);
  }
  png_alloc_size_t size = 0;
  // The first pass only works out the size of the output; the second, below, writes it into a
  // buffer of that size.
  if (!png_image_write_get_memory_size(img, size, 0, src, stride, nullptr)) {
    SetError(error, std::string("PNG: ") + img.message);
    png_image_free(&img);
    return {};
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, src, stride, nullptr)) {
    SetError(error, std::string("PNG: ") + img.message);
    png_image_free(&img);
    return {};
  }
  // The write call sets size to the bytes actually written, so any unused tail is cut off.
  out.resize(size);
  png_image_free(&img);
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Color32* pixels, int width, int height, int quality,
                                     std::string* error) {
  // Relies on Color32 being four bytes in the order r, g, b, a, which is what the format and the
  // row length of width * 4 describe.
  return CompressJpeg(reinterpret_cast<const unsigned char*>(pixels), width, height, width * 4, TJPF_RGBA,
                      quality, error);
}

std::vector<std::uint8_t> EncodeJpegRgb(const std::uint8_t* rgb, int width, int height, int quality,
                                        std::string* error) {
  return CompressJpeg(rgb, width, height, width * 3, TJPF_RGB, quality, error);
}

FileFormat FileFormatOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which non-ASCII names can contain.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Goes by the name alone, unlike Detect: "Photo.JPG" is Jpeg whatever it contains, and a name
  // without an extension is Unknown.
  if (ext == ".png") return FileFormat::Png;
  if (ext == ".jpg" || ext == ".jpeg") return FileFormat::Jpeg;
  return FileFormat::Unknown;
}

}  // namespace engine::image
