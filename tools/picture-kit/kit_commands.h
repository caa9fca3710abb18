#pragma once
// The kit's commands and the per-picture files they write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/picture-kit/picture_build.h"

namespace kit {

std::string Usage();
int RunCommand(const std::string& command, const std::vector<std::string>& args);

// Every file of one picture, as bytes.
struct PictureFiles {
  std::vector<std::uint8_t> package;     // <key>.android.asc
  std::vector<std::uint8_t> numbers;     // <key>.asn: NumbersModel record
  std::vector<std::uint8_t> previewV2;   // <key>.asi2: 512 × 512 ETC1
  std::vector<std::uint8_t> previewOld;  // <key>.asi, LZF-compressed 1024 × 1024 ETC2 RGB
  std::vector<std::uint8_t> colored;     // ImageMap record of the finished picture, 256 in 768
  std::vector<std::uint8_t> previewPng;  // for people: the uncoloured and the finished look
  std::vector<std::uint8_t> coloredPng;
};

// Full-screen pictures are framed edge to edge, others with a 5 % margin,
// as the photo camera frames them.
std::optional<PictureFiles> MakePictureFiles(const BuiltPicture& picture, bool fullscreen, bool withPng,
                                             std::string* error);

std::vector<std::uint8_t> NumbersFile(const BuiltPicture& picture);

// Reads an SVG file and builds the picture.
std::optional<BuiltPicture> BuildFromSvgFile(const std::filesystem::path& svg, const BuildOptions& options,
                                             std::string* error);

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error);
std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path);

// The content folder and shipped assets from a manifest (content.cpp).
int RunContent(const std::vector<std::string>& args);

}  // namespace kit
