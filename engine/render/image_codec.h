#pragma once
// PNG and JPEG encoding and decoding on plain pixel buffers.
//
// Buffers are bottom-up (row 0 is the bottom row, as textures store them);
// the files are top-down, so these functions flip while converting. Pure
// functions: safe on pool threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/color.h"

namespace engine::image {

// Largest side accepted when decoding, and the largest pixel count.
inline constexpr int kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = std::int64_t(16384) * 8192;

enum class FileKind { Unknown, Png, Jpeg };
FileKind Detect(std::span<const std::uint8_t> bytes);

struct Decoded {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;       // PNG with an alpha channel or transparency
  FileKind kind = FileKind::Unknown;
  std::vector<Color32> pixels;  // width × height, row 0 bottom
};

// Decodes PNG or JPEG bytes. On failure returns std::nullopt and sets `error`.
std::optional<Decoded> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Encodes RGBA pixels (row 0 bottom). `withAlpha` false writes an RGB PNG.
// Returns empty bytes on failure, with `error` set.
std::vector<std::uint8_t> EncodePng(const Color32* pixels, int width, int height, bool withAlpha,
                                    std::string* error = nullptr);

// Encodes as baseline JPEG with 4:2:0 chroma subsampling; quality 1..100 (clamped).
std::vector<std::uint8_t> EncodeJpeg(const Color32* pixels, int width, int height, int quality,
                                     std::string* error = nullptr);
// Same from packed RGB bytes (3 per pixel, row 0 bottom).
std::vector<std::uint8_t> EncodeJpegRgb(const std::uint8_t* rgb, int width, int height, int quality,
                                        std::string* error = nullptr);

// An image file's format by its extension, in any case: .png, or .jpg / .jpeg.
enum class FileFormat { Unknown, Png, Jpeg };
FileFormat FileFormatOf(const std::filesystem::path& file);

}  // namespace engine::image
