// Texture2D: formats, pixels, raw data, PNG and JPEG, ETC decoding.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "engine/render/etc.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "render_support.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Texture2D;
using engine::TextureFormat;
using render_test::Str;

// Takes pixels, raw bytes and encoded images through Texture2D and its codecs and compares what
// comes back with known values. Images are made in code: TestPattern fills one for PNG, while
// Index and Block assemble 64-bit ETC words that CheckBlock decodes without a texture. Refusal
// tests read the messages through a LogCapture, which has to exist before the call under test. The
// final test decodes a fixed pseudo-random stream and guards the ETC output with one digest.
TEST(TextureFormat, StoredValuesAndNames) {
  struct Case {
    TextureFormat format;
    int value;
    const char* name;
    // An 8 × 4 image has 32 pixels, or two 4 × 4 blocks: three bytes per pixel make 96, two
    // 16-byte blocks make 32.
    std::size_t bytesFor8x4;
  };
  const Case cases[] = {
      {TextureFormat::Alpha8, 1, "Alpha8", 32},     {TextureFormat::RGB24, 3, "RGB24", 96},
      {TextureFormat::RGBA32, 4, "RGBA32", 128},    {TextureFormat::ARGB32, 5, "ARGB32", 128},
      {TextureFormat::ETC_RGB4, 34, "ETC_RGB4", 16}, {TextureFormat::ETC2_RGB, 45, "ETC2_RGB", 16},
      {TextureFormat::ETC2_RGBA8, 47, "ETC2_RGBA8", 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.format), c.value) << c.name;
    EXPECT_STREQ(engine::TextureFormatName(c.format), c.name);
    EXPECT_EQ(engine::TextureFormatFromValue(c.value), c.format);
    EXPECT_EQ(engine::RawDataSize(c.format, 8, 4), c.bytesFor8x4) << c.name;
  }
  EXPECT_FALSE(engine::TextureFormatFromValue(2).has_value());
  // Partial blocks round up.
  EXPECT_EQ(engine::RawDataSize(TextureFormat::ETC2_RGB, 5, 5), 4u * 8u);
}

TEST(Texture2D, PixelsConvertPerFormatAndRowZeroIsTheBottom) {
  const Color32 c{10, 20, 30, 40};
  // Channels a format cannot store read back as 255: Alpha8 gives white with alpha 40, RGB24 gives
  // alpha 255.
  struct Case {
    TextureFormat format;
    Color32 expected;             // what reads back
    std::vector<std::uint8_t> raw;  // bytes of pixel (1, 0)
  };
  const Case cases[] = {
      {TextureFormat::Alpha8, {255, 255, 255, 40}, {40}},
      {TextureFormat::RGB24, {10, 20, 30, 255}, {10, 20, 30}},
      {TextureFormat::RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {TextureFormat::ARGB32, {10, 20, 30, 40}, {40, 10, 20, 30}},
  };
  for (const Case& k : cases) {
    // With three columns and two rows, a wrong row or column shows: in RGB24 the bytes of (1, 0)
    // start at 3, not at 0 or 9.
    Texture2D tex(3, 2, k.format);
    tex.SetPixels32(1, 0, 1, 1, std::vector<Color32>{c});
    EXPECT_EQ(Color32(tex.GetPixel(1, 0)), k.expected) << engine::TextureFormatName(k.format);
    const auto raw = tex.GetRawTextureData();
    const std::size_t bpp = k.raw.size();
    ASSERT_EQ(raw.size(), 3u * 2u * bpp);
    // Pixel (1, 0) is the second pixel of the first stored row.
    EXPECT_TRUE(std::equal(k.raw.begin(), k.raw.end(), raw.begin() + static_cast<std::ptrdiff_t>(bpp)))
        << engine::TextureFormatName(k.format);
  }
}

TEST(Texture2D, WrapModeAppliesOutsideTheTexture) {
  Texture2D tex(2, 1, TextureFormat::RGBA32);
  tex.SetPixels32(std::vector<Color32>{{255, 0, 0, 255}, {0, 0, 255, 255}});
  tex.SetWrapMode(engine::TextureWrapMode::Clamp);
  EXPECT_EQ(Color32(tex.GetPixel(5, 0)), Color32(0, 0, 255, 255));
  EXPECT_EQ(Color32(tex.GetPixel(-3, 0)), Color32(255, 0, 0, 255));
  tex.SetWrapMode(engine::TextureWrapMode::Repeat);
  EXPECT_EQ(Color32(tex.GetPixel(2, 0)), Color32(255, 0, 0, 255));
  // -1 has to wrap up to column 1; the plain C++ remainder of -1 by 2 would be -1, outside the
  // texture.
  EXPECT_EQ(Color32(tex.GetPixel(-1, 0)), Color32(0, 0, 255, 255));
}

TEST(Texture2D, RawDataOfTheWrongSizeIsRefused) {
  engine::Log::SetStderr(false);
  Texture2D tex(4, 4, TextureFormat::RGB24);
  const std::vector<std::uint8_t> right(48, 7);
  // 4 × 4 × 3 bytes make 48: tried are nothing, one byte less, one more, and the 64 that a
  // four-byte format would take.
  for (std::size_t size : {std::size_t{0}, std::size_t{47}, std::size_t{49}, std::size_t{64}}) {
    engine::LogCapture log;
    std::vector<std::uint8_t> wrong(size, 9);
    EXPECT_FALSE(tex.LoadRawTextureData(wrong)) << size;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "LoadRawTextureData")) << size;
    // The new texture holds zeros and the refused data nines, so a copy begun before the size
    // check would show in the first byte.
    EXPECT_EQ(tex.GetRawTextureData()[0], 0) << "unchanged after a refused load of " << size;
  }
  EXPECT_TRUE(tex.LoadRawTextureData(right));
  EXPECT_EQ(Color32(tex.GetPixel(3, 3)), Color32(7, 7, 7, 255));

  // Compressed formats check the block size too.
  Texture2D etc(8, 8, TextureFormat::ETC2_RGBA8);
  engine::LogCapture log;
  EXPECT_FALSE(etc.LoadRawTextureData(std::vector<std::uint8_t>(32)));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "64"));
  EXPECT_TRUE(etc.LoadRawTextureData(std::vector<std::uint8_t>(64)));
}

TEST(Texture2D, BadArgumentsAreLoggedAndIgnored) {
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  Texture2D tex(4, 4, TextureFormat::RGBA32);
  tex.SetPixels32(2, 2, 3, 3, std::vector<Color32>(9));  // block leaves the texture
  tex.SetPixels32(0, 0, 2, 2, std::vector<Color32>(3));  // too few colours
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
  Texture2D etc(4, 4, TextureFormat::ETC2_RGB);
  etc.SetPixel(0, 0, Color::red());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "compressed"));
  Texture2D huge(0, 100000, TextureFormat::RGB24);
  EXPECT_EQ(huge.width(), 1);
  EXPECT_EQ(huge.height(), engine::kMaxTextureSize);
}

TEST(Texture2D, DrawingReadsWhatWasLastApplied) {
  Texture2D tex(1, 1, TextureFormat::RGBA32);
  tex.SetPixel(0, 0, Color::red());
  tex.Apply();
  // This write comes after Apply, so only the readable pixels turn blue; the sampler still shows
  // the applied red.
  tex.SetPixel(0, 0, Color::blue());
  const auto sampler = tex.MakeSampler();
  EXPECT_EQ(Color32::FromPacked(sampler.pixels[0]), Color32(255, 0, 0, 255));
  EXPECT_EQ(Color32(tex.GetPixel(0, 0)), Color32(0, 0, 255, 255));
  tex.Apply(false, true);
  EXPECT_FALSE(tex.isReadable());
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  tex.GetPixels32();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not readable"));
}

TEST(Texture2D, DestroyedTexturesAreNotAlive) {
  auto tex = Texture2D::Create(2, 2);
  EXPECT_TRUE(engine::Alive(tex));
  engine::Destroy(tex);
  EXPECT_FALSE(engine::Alive(tex));
  // The handle can still be used after Destroy, but its sampler has no pixels, so users of a
  // sampler have to expect null.
  EXPECT_EQ(tex->MakeSampler().pixels, nullptr);
}

// ---------------------------------------------------------------- PNG and JPEG

std::vector<Color32> TestPattern(int w, int h) {
  // Red grows with x, green with y, blue alternates and alpha falls from 255, so a flip, a swapped
  // channel or a lost alpha changes the image. The max keeps a side of length 1 from dividing by
  // zero.
  std::vector<Color32> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(y) * w + x] = {static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                                                  static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)),
                                                  static_cast<std::uint8_t>((x + y) % 2 ? 200 : 60),
                                                  static_cast<std::uint8_t>(255 - x)};
  return px;
}

TEST(ImageCodec, PngRoundTripsExactly) {
  Texture2D tex(37, 23, TextureFormat::RGBA32);
  const auto px = TestPattern(37, 23);
  tex.SetPixels32(px);
  const auto png = tex.EncodeToPNG();
  ASSERT_FALSE(png.empty());
  Texture2D back(2, 2, TextureFormat::RGBA32);
  ASSERT_TRUE(back.LoadImage(png));
  EXPECT_EQ(back.width(), 37);
  EXPECT_EQ(back.height(), 23);
  EXPECT_EQ(back.format(), TextureFormat::RGBA32);
  EXPECT_EQ(back.GetPixels32(), px);
  // On a texture of another format a PNG loads as ARGB32; RGB24 saves without alpha.
  Texture2D other(1, 1, TextureFormat::RGB24);
  ASSERT_TRUE(other.LoadImage(png));
  EXPECT_EQ(other.format(), TextureFormat::ARGB32);
  EXPECT_EQ(other.GetPixels32(), px);
}

TEST(ImageCodec, PngFilesAreTopDownSoTextureRowZeroIsTheLastFileRow) {
  Texture2D tex(2, 2, TextureFormat::RGB24);
  tex.SetPixel(0, 0, Color::red());    // bottom-left
  tex.SetPixel(1, 1, Color::blue());   // top-right
  const auto png = tex.EncodeToPNG();
  // Read with libpng directly, top row first.
  png_image img;
  // libpng wants the struct zeroed and the version set before the first call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&img, png.data(), png.size()));
  // Set after the header read, which fills in the file's own format, and before finishing, which
  // converts to the one found here.
  img.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(12);
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 6, nullptr));
  // File row 0 (top): (black, blue); file row 1 (bottom): (red, black).
  EXPECT_EQ(rgb[3], 0);
  EXPECT_EQ(rgb[5], 255);
  EXPECT_EQ(rgb[6], 255);
  EXPECT_EQ(rgb[7], 0);
}

TEST(ImageCodec, JpegQuality75RoundTripsWithinStatedError) {
  // A picture-like image: smooth gradients and a disc with a hard edge. The
  // error per channel averages at most 2 levels; beyond the 16 × 16 chroma
  // blocks around the hard edge it stays at most 16 levels.
  const int n = 256;
  Texture2D tex(n, n, TextureFormat::RGB24);
  std::vector<Color32> px(static_cast<std::size_t>(n) * n);
  std::vector<bool> nearEdge(px.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float fx = static_cast<float>(x) / n, fy = static_cast<float>(y) / n;
      const float r = std::sqrt((fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f));
      const std::size_t i = static_cast<std::size_t>(y) * n + x;
      // r is a fraction of the width, so times n gives pixels: the edge lies at 76.8, and radii
      // between 60.8 and 92.8 are left out of the maximum.
      nearEdge[i] = std::fabs(r - 0.3f) * n < 16;
      px[i] = r < 0.3f ? Color32(230, 120, 40, 255)
                       : Color32(static_cast<std::uint8_t>(40 + 150 * fx), static_cast<std::uint8_t>(80 + 100 * fy), 200,
                                 255);
    }
  tex.SetPixels32(px);
  const auto jpg = tex.EncodeToJPG(75);
  ASSERT_GT(jpg.size(), 100u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  Texture2D back(1, 1);
  ASSERT_TRUE(back.LoadImage(jpg));
  EXPECT_EQ(back.format(), TextureFormat::RGB24);
  ASSERT_EQ(back.width(), n);
  const auto out = back.GetPixels32();
  double sum = 0;
  int smoothMax = 0;
  for (std::size_t i = 0; i < px.size(); ++i)
    for (int ch = 0; ch < 3; ++ch) {
      // ch steps from r to g and b, so the three must stay adjacent bytes in this order in
      // Color32.
      const int e = std::abs(int((&px[i].r)[ch]) - int((&out[i].r)[ch]));
      sum += e;
      if (!nearEdge[i]) smoothMax = std::max(smoothMax, e);
    }
  EXPECT_LE(sum / (3.0 * static_cast<double>(px.size())), 2.0);
  EXPECT_LE(smoothMax, 16);
  // Orientation survives: the bottom-left corner stays the bottom-left corner.
  EXPECT_TRUE(render_test::Near(out[0], px[0], 10)) << Str(out[0]);
  // Green is 80 at the bottom and about 179 at the top, so a vertical flip would exceed the
  // tolerance of 10 in both corners.
  EXPECT_TRUE(render_test::Near(out.back(), px.back(), 10)) << Str(out.back());
}

// The CRC-32 that PNG chunks carry, taken bit by bit from the low end. 0u - (c & 1u) is all ones
// when the lowest bit is set and zero otherwise, so the polynomial is applied without a branch.
// Empty input gives 0.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

TEST(ImageCodec, BadImagesAreRefusedWithAnError) {
  engine::Log::SetStderr(false);
  Texture2D tex(3, 3, TextureFormat::RGB24);
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {1, 2, 3, 4},
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 0},                         // truncated JPEG
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0},  // truncated PNG
  };
  for (const auto& bytes : bad) {
    engine::LogCapture log;
    EXPECT_FALSE(tex.LoadImage(bytes));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "LoadImage"));
    EXPECT_EQ(tex.width(), 3);
    EXPECT_EQ(tex.format(), TextureFormat::RGB24);
  }
  // A well-formed PNG header that claims 100000 pixels across is refused
  // before anything is allocated.
  Texture2D small(10, 1, TextureFormat::RGBA32);
  auto png = small.EncodeToPNG();
  // The 8-byte signature and the IHDR chunk of 4 + 4 + 13 + 4 bytes end at 33; the writes below
  // stay within them.
  ASSERT_GT(png.size(), 33u);
  png[16] = 0x00;  // IHDR width, big-endian, at bytes 16..19
  png[17] = 0x01;
  png[18] = 0x86;
  png[19] = 0xA0;
  // The checksum has to match the changed width 0x000186A0; with the old one the decoder could
  // refuse the chunk for its checksum, and the range check would go untested.
  const std::uint32_t crc = Crc32(png.data() + 12, 17);  // "IHDR" and its 13 bytes
  for (int i = 0; i < 4; ++i) png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  std::string error;
  EXPECT_FALSE(engine::image::Decode(png, &error).has_value());
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

// ---------------------------------------------------------------- ETC

// Packs a 64-bit block word big-endian.
std::vector<std::uint8_t> Block(std::uint64_t w) {
  std::vector<std::uint8_t> b(8);
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (56 - 8 * i));
  return b;
}

// Sets the 2-bit index of pixel (x, y) (msb in bits 31..16, lsb in 15..0).
std::uint64_t Index(int x, int y, int value) {
  // Pixels are numbered down the columns: (1, 0) is 4 and (3, 3) is 15, so Index(1, 0, 3) sets
  // bits 20 and 4. Words for different pixels can be ORed together, and a pixel left out keeps
  // index 0.
  const int bit = x * 4 + y;
  return (std::uint64_t((value >> 1) & 1) << (16 + bit)) | (std::uint64_t(value & 1) << bit);
}

struct Expect {
  int x, y;
  Color32 color;
};

// Decoded pixels lie row by row, so (x, y) is at y * 4 + x, unlike the column order of the index
// bits. Only the listed pixels are compared.
void CheckBlock(const std::vector<std::uint8_t>& block, const std::vector<Expect>& expected) {
  Color32 out[16];
  engine::etc::DecodeRgbBlock(block.data(), out);
  for (const Expect& e : expected)
    EXPECT_EQ(out[e.y * 4 + e.x], e.color) << "pixel " << e.x << "," << e.y << " got " << Str(out[e.y * 4 + e.x]);
}

TEST(EtcDecode, IndividualMode) {
  // R1 8, G1 4, B1 2 / R2 1, G2 2, B2 3 (4-bit); codewords 0 and 7; side by side.
  std::uint64_t w = (8ull << 60) | (1ull << 56) | (4ull << 52) | (2ull << 48) | (2ull << 44) | (3ull << 40) |
                    (0ull << 37) | (7ull << 34);
  // With bits 33 and 32 clear the block is in individual mode with left and right halves. Indices
  // 0 to 3 pick + small, + large, - small, - large: codeword 0 has 2 and 8, codeword 7 has 47 and
  // 183. A four-bit base repeats its digit, 8 to 0x88 = 136, so (0, 0) is 138.
  w |= Index(1, 0, 1) | Index(0, 1, 2) | Index(1, 1, 3) | Index(2, 0, 1) | Index(3, 3, 3);
  CheckBlock(Block(w), {{0, 0, {138, 70, 36, 255}},   // 0x88, 0x44, 0x22 + 2
                        {1, 0, {144, 76, 42, 255}},   // + 8
                        {0, 1, {134, 66, 32, 255}},   // - 2
                        {1, 1, {128, 60, 26, 255}},   // - 8
                        {2, 0, {200, 217, 234, 255}},  // 0x11, 0x22, 0x33 + 183
                        {3, 3, {0, 0, 0, 255}},        // - 183, clamped
                        {2, 2, {64, 81, 98, 255}}});   // + 47
}

TEST(EtcDecode, DifferentialModeFlipped) {
  // R 10 + 2, G 20 - 3, B 31 + 0 (5-bit, 3-bit deltas); codewords 1, 2; top and bottom halves.
  std::uint64_t w = (10ull << 59) | (2ull << 56) | (20ull << 51) | (5ull << 48) | (31ull << 43) | (0ull << 40) |
                    (1ull << 37) | (2ull << 34) | (1ull << 33) | (1ull << 32);
  // Five bits widen by repeating the top three: 10 becomes 80 + 2 = 82, and 10 + 2 = 12 becomes
  // 99. The delta 5 is -3 in three-bit two's complement, so green is 20 - 3 = 17, or 140. Rows 1
  // and 2 are both probed because the halves meet there.
  CheckBlock(Block(w), {{0, 0, {87, 170, 255, 255}},   // 82, 165, 255 + 5
                        {3, 1, {87, 170, 255, 255}},
                        {0, 2, {108, 149, 255, 255}},  // 99, 140, 255 + 9
                        {3, 3, {108, 149, 255, 255}}});
}

TEST(EtcDecode, Etc2TMode) {
  // Red overflows: R 1 + (-2). R1 = 0b0110, G1 0xA, B1 0x5, C2 (0x3, 0xC, 0x9), distance index 5 (32).
  std::uint64_t w = (0ull << 61) | (1ull << 59) | (1ull << 58) | (2ull << 56) | (0xAull << 52) | (0x5ull << 48) |
                    (0x3ull << 44) | (0xCull << 40) | (0x9ull << 36) | (2ull << 34) | (1ull << 33) | (1ull << 32);
  // R1 is split around bit 58, which here only makes the delta negative, so that 1 - 2 leaves the
  // range. Index 0 gives C1 itself, index 2 gives C2, and 1 and 3 give C2 plus and minus 32: red
  // 51 becomes 83 or 19.
  w |= Index(1, 0, 1) | Index(2, 0, 2) | Index(3, 0, 3);
  CheckBlock(Block(w), {{0, 0, {102, 170, 85, 255}},
                        {1, 0, {83, 236, 185, 255}},
                        {2, 0, {51, 204, 153, 255}},
                        {3, 0, {19, 172, 121, 255}}});
}

TEST(EtcDecode, Etc2HMode) {
  // Green overflows. R1 5, G1 0b1001, B1 0b0010, C2 (0xE, 0x1, 0x7); distance index 4 (23).
  std::uint64_t w = (5ull << 59) | (0b100ull << 56) | (1ull << 52) | (0ull << 51) | (1ull << 50) | (0b010ull << 47) |
                    (0xEull << 43) | (0x1ull << 39) | (0x7ull << 35) | (1ull << 34) | (1ull << 33) | (0ull << 32);
  // Red must stay in range (5 - 4 = 1), or the block would count as T mode. The lowest bit of the
  // distance index is not stored but comes from comparing the colours: 0x592 is below 0xE17,
  // giving 0. Indices 0 and 1 are C1 plus and minus 23, 2 and 3 the same for C2, clamped: 238 + 23
  // to 255, 17 - 23 to 0.
  w |= Index(1, 0, 1) | Index(2, 0, 2) | Index(3, 0, 3);
  CheckBlock(Block(w), {{0, 0, {108, 176, 57, 255}},
                        {1, 0, {62, 130, 11, 255}},
                        {2, 0, {255, 40, 142, 255}},
                        {3, 0, {215, 0, 96, 255}}});
}

TEST(EtcDecode, Etc2PlanarMode) {
  // Blue overflows. O = (32, 32, 0), H = (63, 0, 63), V = (0, 127, 32) before extension.
  std::uint64_t w = (0b100000ull << 57) | (0ull << 56) | (0b100000ull << 49) | (1ull << 42) | (1ull << 33) |
                    (0b11111ull << 34) | (1ull << 32) | (0ull << 25) | (63ull << 19) | (0ull << 13) | (127ull << 6) |
                    32ull;
  // Each channel is (x(H - O) + y(V - O) + 4O + 2) >> 2 after widening to 8 bits. Red has O = 130,
  // H = 255 and V = 0: at (3, 0) that is (375 + 522) >> 2 = 224. Blue at (3, 3) reaches 289 and is
  // clamped to 255.
  CheckBlock(Block(w), {{0, 0, {130, 64, 0, 255}},
                        {3, 0, {224, 16, 191, 255}},
                        {0, 3, {33, 207, 98, 255}},
                        {3, 3, {126, 159, 255, 255}}});
}

TEST(EtcDecode, EacAlphaAndTextureLayout) {
  // Alpha block: base 100, multiplier 2, table 0; (0,0) index 7, (0,1) index 3,
  // (1,0) index 0, all others index 4.
  std::uint64_t bits = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      int idx = 4;
      if (x == 0 && y == 0) idx = 7;
      if (x == 0 && y == 1) idx = 3;
      if (x == 1 && y == 0) idx = 0;
      // Three bits per pixel, down the columns from the top: (0, 0) sits at bits 47..45 and (3, 3)
      // at 2..0.
      bits |= std::uint64_t(idx) << (45 - 3 * (x * 4 + y));
    }
  std::vector<std::uint8_t> alpha = {100, 0x20};
  for (int i = 5; i >= 0; --i) alpha.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));

  // An 8 × 8 ETC2_RGBA8 texture: block (0, 0) carries the alpha block over a
  // plain red block; the other three blocks are opaque blue.
  auto plain = [](std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    // Both halves get the same 4-bit colour and the other bits stay 0, which means individual
    // mode, codeword 0 and index 0 everywhere.
    return Block((r << 60) | (r << 56) | (g << 52) | (g << 48) | (b << 44) | (b << 40));
  };
  const auto red = plain(0xF, 0, 0), blue = plain(0, 0, 0xF);
  // Base 255, multiplier 1, table 0, every index 0: 255 - 3 = 252.
  std::vector<std::uint8_t> opaque = {255, 0x10, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> raw;
  auto add = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& c) {
    raw.insert(raw.end(), a.begin(), a.end());
    raw.insert(raw.end(), c.begin(), c.end());
  };
  add(alpha, red);
  add(opaque, blue);
  add(opaque, blue);
  add(opaque, blue);
  Texture2D tex(8, 8, TextureFormat::ETC2_RGBA8);
  ASSERT_TRUE(tex.LoadRawTextureData(raw));
  // Pixel index 0 of the plain blocks adds +2.
  EXPECT_EQ(Color32(tex.GetPixel(0, 0)), Color32(255, 2, 2, 128));
  // Alpha is base + multiplier × table entry: index 3 is -15, so 100 - 30 = 70; index 0 is -3,
  // giving 94; index 4 is 2, giving 104; index 7 is 14, giving 128.
  EXPECT_EQ(Color32(tex.GetPixel(0, 1)).a, 70);
  EXPECT_EQ(Color32(tex.GetPixel(1, 0)).a, 94);
  EXPECT_EQ(Color32(tex.GetPixel(2, 3)).a, 104);
  // The first block row is texture row 0 (the bottom); blocks go left to right.
  EXPECT_EQ(Color32(tex.GetPixel(5, 1)), Color32(2, 2, 255, 252));
  EXPECT_EQ(Color32(tex.GetPixel(1, 6)), Color32(2, 2, 255, 252));
  // Applied, drawing reads the decoded pixels.
  tex.Apply();
  EXPECT_EQ(Color32::FromPacked(tex.MakeSampler().pixels[0]), Color32(255, 2, 2, 128));
  // Raw data comes back as it went in.
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), tex.GetRawTextureData().begin()));
}

}  // namespace

// Every mode's output stays what it is: a digest of 200,000 pseudo-random
// blocks (all four ETC1/ETC2 modes occur) decoded with and without alpha.
TEST(EtcDecode, OutputOfManyBlocksIsUnchanged) {
  // The seed must not be zero, since xorshift would then return zero for ever. A changed seed,
  // shift, block count or mixing order changes the digest too.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<std::uint8_t> data(16);
  std::uint64_t digest = 1469598103934665603ull;
  // Multiplying after each xor makes the digest depend on order, so swapped channels or pixels
  // show; the product wraps modulo 2^64.
  auto mix = [&digest](std::uint8_t b) { digest = (digest ^ b) * 1099511628211ull; };
  Color32 px[16];
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t a = next(), b = next();
    for (int k = 0; k < 8; ++k) {
      data[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(a >> (8 * k));
      data[static_cast<std::size_t>(k + 8)] = static_cast<std::uint8_t>(b >> (8 * k));
    }
    const bool alpha = i % 2 == 1;
    // Even rounds pass the first 8 bytes as a colour block; odd rounds pass all 16, alpha first. A
    // failed decode ends the test, so stale pixels never enter the digest.
    ASSERT_TRUE(engine::etc::DecodeImage(std::span<const std::uint8_t>(data.data(), alpha ? 16 : 8), 4, 4, alpha, px));
    for (const Color32& c : px) {
      mix(c.r);
      mix(c.g);
      mix(c.b);
      mix(c.a);
    }
  }
  EXPECT_EQ(digest, 6729375073746220470ull);
}
