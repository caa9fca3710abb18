// Preview loading: the sources in order, five workers, one callback per
// frame, cancel and duplicates, failures that stay with their request, the
// screenshot map and the conversion of old previews.

#include "pictures_support.h"

#include <lzf.h>

#include <map>

#include "core/image_map.h"
#include "core/local_data_manager.h"
#include "core/textures_pools_controller.h"
#include "engine/time.h"

namespace catalogue_test {
namespace {

using catalogue::PreviewResultType;
using core::LocalDataManager;
using testsupport::Mode;

// One callback as it arrived. The frame number lets a test check that no two callbacks share a
// frame.
struct Delivery {
  Bytes bytes;
  PreviewResultType type = PreviewResultType::Undefined;
  std::int64_t frame = 0;
};

Bytes Packed(const Bytes& plain) {
  // LZF can enlarge data that does not compress, so the buffer gets a sixteenth more plus 64
  // bytes: 1000 plain bytes get 1126. lzf_compress returns 0 when the output does not fit.
  Bytes packed(plain.size() + plain.size() / 16 + 64);
  const unsigned n = lzf_compress(plain.data(), static_cast<unsigned>(plain.size()), packed.data(),
                                  static_cast<unsigned>(packed.size()));
  packed.resize(n);
  return packed;
}

// The kit's old preview, decompressed: 1024 x 1024 ETC2 RGB.
const Bytes& OldPreview() {
  // Decoded once and shared by the tests, as the plain picture runs to many kilobytes.
  static const Bytes plain = *LocalDataManager::DecodeLzf(Files().previewOld);
  return plain;
}

class PreviewLoading : public PicturesTest {
 protected:
  // Requests a preview; its callbacks land in got_[key].
  void Request(DataManager& dm, const std::string& key, const std::string& url = "", const std::string& urlV2 = "",
               const std::string& shot = "", bool withScreenshot = false) {
    // Answers are appended, not overwritten, so a callback that comes twice shows as a second
    // entry. The callback captures the fixture, which must therefore outlive the request.
    dm.GetPreviewBytes(key, url, urlV2, shot, withScreenshot, [this, key](Bytes bytes, PreviewResultType type) {
      got_[key].push_back({std::move(bytes), type, engine::Time::frameCount()});
    });
  }
  std::size_t Delivered() const {
    std::size_t n = 0;
    for (const auto& [key, list] : got_) n += list.size();
    return n;
  }
  bool WaitDelivered(std::size_t n) {
    // Waits for at least n, so surplus callbacks do not fail here. Tests that need an exact number
    // run MoreFrames and then check the sizes.
    return Io([&] { return Delivered() >= n; });
  }
  // Runs a few more frames, so a callback that should not come would have.
  void MoreFrames() { frames_->RunFrames(10); }

  std::map<std::string, std::vector<Delivery>> got_;
};

TEST_F(PreviewLoading, EachSourceInItsOrder) {
  const Bytes& v2 = Files().previewV2;
  const Bytes& shot = Files().colored;
  // Three bytes for each of 1024 x 1024 pixels, 3145728 in all, with a constant filler that
  // matches no other source.
  const Bytes oldShot(1024 * 1024 * 3, 0x7f);
  // The kit files must have the exact sizes the manager expects; otherwise the cases below would
  // fail for the wrong reason.
  ASSERT_EQ(v2.size(), DataManager::kPreviewV2Bytes);
  ASSERT_EQ(OldPreview().size(), DataManager::kPreviewOldBytes);

  // Where a key has several files, the expected answer shows which source wins: here the
  // screenshot has to beat the preview beside it.
  Put("shot.pimp", shot);
  Put("shot.asi2", v2);
  Put("noshot.pimp", shot);  // without withScreenshot the preview sources answer
  Put("noshot.asi2", v2);
  Put("oldshot.asi1", oldShot);
  Put("oldshot.asi2", v2);
  host_.SetFile("db/s/remote", Text(shot));
  // A body that is no preview: if the host were asked in spite of the local file, the request
  // count below would show it.
  host_.SetFile("db/v2/local", "never asked");
  Put("local.asi2", v2);
  Ship("shipped.asi2", v2);
  host_.SetFile("db/v2/new", Text(v2));
  // An old preview on the device with a new one on the host: the new one must be fetched first,
  // and the old file is removed once it is stored.
  Put("new.asi", OldPreview());
  // Shipped old previews are compressed, while those in the downloads folder are stored plain, so
  // the two sources need different files here.
  Ship("shippedold.asi", Files().previewOld);
  host_.SetFile("db/p/old", Text(Files().previewOld));

  DataManager& dm = MakeOnHost();
  Request(dm, "shot", "", "", "s/remote", true);
  Request(dm, "noshot");
  Request(dm, "oldshot", "", "", "", true);
  Request(dm, "remote", "", "", "s/remote", true);
  Request(dm, "local", "", "v2/local");
  Request(dm, "shipped");
  Request(dm, "new", "p/never", "v2/new");
  Request(dm, "shippedold");
  Request(dm, "old", "p/old");
  // A key with no source at all still gets its one callback, with type Undefined and no bytes.
  Request(dm, "nothing");
  ASSERT_TRUE(WaitDelivered(10));
  MoreFrames();

  struct Expect {
    const char* key;
    PreviewResultType type;
    Bytes bytes;
  };
  const Expect expected[] = {
      {"shot", PreviewResultType::ScreenshotV2, shot},
      {"noshot", PreviewResultType::PreviewV2, v2},
      {"oldshot", PreviewResultType::Screenshot_old, oldShot},
      {"remote", PreviewResultType::ScreenshotV2, shot},
      {"local", PreviewResultType::PreviewV2, v2},
      {"shipped", PreviewResultType::PreviewV2, v2},
      {"new", PreviewResultType::PreviewV2, v2},
      {"shippedold", PreviewResultType::Preview_old, OldPreview()},
      {"old", PreviewResultType::Preview_old, OldPreview()},
      {"nothing", PreviewResultType::Undefined, {}},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.key);
    ASSERT_EQ(got_[e.key].size(), 1u);
    EXPECT_EQ(got_[e.key][0].type, e.type);
    // The comparison sits inside EXPECT_TRUE so that a mismatch reports false and does not print
    // the buffers.
    EXPECT_TRUE(got_[e.key][0].bytes == e.bytes);
  }
  // What came from the host is stored: the screenshot as it came, the new
  // preview (the old one goes), the old preview decompressed.
  EXPECT_EQ(DownloadedText("remote.pimp"), Text(shot));
  EXPECT_EQ(DownloadedText("new.asi2"), Text(v2));
  EXPECT_FALSE(Downloaded("new.asi"));
  EXPECT_TRUE(DownloadedText("old.asi") == Text(OldPreview()));
  EXPECT_EQ(host_.Count("db/v2/local"), 0);
  EXPECT_EQ(host_.Count("db/p/never"), 0);

  // The next request finds the downloads on the device.
  Request(dm, "remote", "", "", "s/remote", true);
  // Twelve deliveries follow from the ten above and these two, and the request counts must stay at
  // one.
  Request(dm, "old", "p/old");
  ASSERT_TRUE(WaitDelivered(12));
  EXPECT_EQ(got_["remote"][1].type, PreviewResultType::ScreenshotV2);
  EXPECT_EQ(got_["old"][1].type, PreviewResultType::Preview_old);
  EXPECT_EQ(host_.Count("db/s/remote"), 1);
  EXPECT_EQ(host_.Count("db/p/old"), 1);
  EXPECT_EQ(dm.LoadingPreviewWorkers(), 0);
}

TEST_F(PreviewLoading, FiveWorkersAndOneCallbackPerFrame) {
  const Bytes& v2 = Files().previewV2;
  for (int i = 0; i < 6; ++i) host_.SetFile("db/v2/k" + std::to_string(i), Text(v2));
  host_.SetMode(Mode::Stall);
  // Stalling before the first body byte keeps every worker busy for as long as the test needs.
  host_.StallAfter(0);
  DataManager& dm = MakeOnHost();
  for (int i = 0; i < 6; ++i) Request(dm, "k" + std::to_string(i), "", "v2/k" + std::to_string(i));
  ASSERT_TRUE(Io([&] { return host_.TotalCount() == 5; }));
  EXPECT_EQ(dm.LoadingPreviewWorkers(), 5);
  // Six requests less the five taken by workers leave one waiting, and the host has not seen it
  // yet.
  EXPECT_EQ(dm.WaitingPreviewRequests(), 1u);

  // The sixth is taken by whichever worker is free first.
  host_.Release();
  ASSERT_TRUE(WaitDelivered(6));
  EXPECT_EQ(host_.TotalCount(), 6);

  // Ten results ready at once reach their callbacks one frame apart.
  for (int i = 0; i < 10; ++i) Put("l" + std::to_string(i) + ".asi2", v2);
  for (int i = 0; i < 10; ++i) Request(dm, "l" + std::to_string(i));
  // The six host previews and the ten local ones make 16.
  ASSERT_TRUE(WaitDelivered(16));
  std::vector<std::int64_t> frames;
  for (const auto& [key, list] : got_)
    for (const auto& d : list) frames.push_back(d.frame);
  // Once sorted, equal frame numbers stand next to each other, so adjacent_find detects any shared
  // frame among all 16 callbacks.
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end()) << "two callbacks in one frame";
  MoreFrames();
  EXPECT_EQ(dm.LoadingPreviewWorkers(), 0);
}

TEST_F(PreviewLoading, AStalledHostHoldsOnlyItsOwnRequest) {
  host_.SetFile("db/v2/slow", Text(Files().previewV2));
  host_.SetMode("db/v2/slow", Mode::Stall);
  // The slow request stops in the middle of its body, after 100 bytes, so its worker is waiting
  // for data and not for a connection.
  host_.StallAfter(100);
  host_.SetFile("db/v2/quick", Text(Files().previewV2));
  Put("local.asi2", Files().previewV2);
  DataManager& dm = MakeOnHost();
  Request(dm, "slow", "", "v2/slow");
  Request(dm, "quick", "", "v2/quick");
  Request(dm, "local");
  // Two answers must arrive while the host still holds the third; the checks below make sure they
  // are the right two.
  ASSERT_TRUE(WaitDelivered(2));
  EXPECT_EQ(got_["quick"].size(), 1u);
  EXPECT_EQ(got_["local"].size(), 1u);
  EXPECT_TRUE(got_["slow"].empty());

  host_.Release();
  ASSERT_TRUE(WaitDelivered(3));
  EXPECT_EQ(got_["slow"][0].type, PreviewResultType::PreviewV2);
}

TEST_F(PreviewLoading, ADuplicateWaitingRequestGetsItsCallbackAndACancelledOneNone) {
  for (int i = 0; i < 5; ++i) host_.SetFile("db/v2/busy" + std::to_string(i), Text(Files().previewV2));
  host_.SetMode(Mode::Stall);
  host_.StallAfter(0);
  Put("dup.asi2", Files().previewV2);
  Put("gone.asi2", Files().previewV2);
  DataManager& dm = MakeOnHost();
  for (int i = 0; i < 5; ++i) Request(dm, "busy" + std::to_string(i), "", "v2/busy" + std::to_string(i));
  // Checked without running any frames: the workers have to be taken as the requests are made, so
  // that the next ones are forced to wait.
  ASSERT_EQ(dm.LoadingPreviewWorkers(), 5);
  Request(dm, "dup");
  Request(dm, "gone");
  Request(dm, "dup");
  // Three requests but two waiting entries: the second "dup" joins the first, and both callbacks
  // are kept.
  EXPECT_EQ(dm.WaitingPreviewRequests(), 2u);
  dm.CancelLoadingPreview("gone");
  EXPECT_EQ(dm.WaitingPreviewRequests(), 1u);

  host_.Release();
  // Five busy requests plus two callbacks for "dup" make seven; the cancelled "gone" adds none.
  ASSERT_TRUE(WaitDelivered(7));
  MoreFrames();
  ASSERT_EQ(got_["dup"].size(), 2u);
  for (const auto& d : got_["dup"]) EXPECT_EQ(d.type, PreviewResultType::PreviewV2);
  EXPECT_TRUE(got_["gone"].empty());
  // Checked again after the extra frames, so a late callback for the cancelled request would be
  // noticed.
  EXPECT_EQ(Delivered(), 7u);
}

// A server client that throws for one path.
class ThrowingServer : public FakeServer {
 public:
  engine::Task<std::optional<std::vector<std::uint8_t>>> GetRawBytes(std::string name) override {
    // This function is a coroutine, so the exception is carried by the task and surfaces where the
    // manager awaits it.
    if (name == "v2/boom") throw std::runtime_error("boom");
    std::optional<std::vector<std::uint8_t>> bytes = co_await FakeServer::GetRawBytes(std::move(name));
    co_return bytes;
  }
};

TEST_F(PreviewLoading, AFailingRequestOrCallbackStopsNothingElse) {
  auto server = std::make_shared<ThrowingServer>();
  // Has to come before Make, which passes server_ on to the manager.
  server_ = server;
  for (int i = 0; i < 6; ++i) Put("p" + std::to_string(i) + ".asi2", Files().previewV2);
  DataManager& dm = Make();
  Request(dm, "boom", "", "v2/boom");
  int thrown = 0;
  // This callback does not write to got_, so it needs its own counter. Throwing from it must not
  // stop the deliveries queued behind it.
  dm.GetPreviewBytes("throws", "", "", "", false, [&thrown](Bytes, PreviewResultType) {
    ++thrown;
    throw std::runtime_error("cb");
  });
  for (int i = 0; i < 6; ++i) Request(dm, "p" + std::to_string(i));
  // The throwing request reads real files too: wait for its callback as well.
  ASSERT_TRUE(Io([&] { return Delivered() >= 7 && thrown == 1; }));
  MoreFrames();
  // The failed request ends with an empty answer.
  ASSERT_EQ(got_["boom"].size(), 1u);
  EXPECT_EQ(got_["boom"][0].type, PreviewResultType::Undefined);
  EXPECT_TRUE(got_["boom"][0].bytes.empty());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got_["p" + std::to_string(i)].size(), 1u) << i;
  EXPECT_EQ(dm.LoadingPreviewWorkers(), 0);

  // Workers and the sender still serve new requests.
  Request(dm, "p0");
  ASSERT_TRUE(WaitDelivered(8));
  EXPECT_EQ(got_["p0"].size(), 2u);
}

TEST_F(PreviewLoading, AnUnreadableScreenshotFileIsDeleted) {
  Put("pic.pimp", Bytes{'b', 'a', 'd'});
  Put("pic.asi2", Files().previewV2);
  host_.SetFile("db/s/bad", "not a record either");
  DataManager& dm = MakeOnHost();
  // Both screenshot sources are unreadable, the one on the device and the one on the host, so the
  // request has to fall through to the preview file.
  Request(dm, "pic", "", "", "s/bad", true);
  ASSERT_TRUE(WaitDelivered(1));
  EXPECT_EQ(got_["pic"][0].type, PreviewResultType::PreviewV2);
  EXPECT_FALSE(Downloaded("pic.pimp"));  // neither the bad file nor the bad download stays

  Put("pic.pimp", Bytes{'b', 'a', 'd'});
  // Without a path there is no download to fall back on, yet the bad file still has to go.
  EXPECT_FALSE(Run(dm.GetScreenshotMap("pic", "")));
  EXPECT_FALSE(Downloaded("pic.pimp"));
  // The local file was removed just above, so this call goes to the host; its unreadable body must
  // not be stored.
  EXPECT_FALSE(Run(dm.GetScreenshotMap("pic", "s/bad")));
  EXPECT_FALSE(Downloaded("pic.pimp"));
}

TEST_F(PreviewLoading, ScreenshotMapIsReadDownloadedAndStored) {
  host_.SetFile("db/s/pic", Text(Files().colored));
  DataManager& dm = MakeOnHost();
  // Neither a file nor a path, so null. The same call with a path then downloads the map.
  EXPECT_FALSE(Run(dm.GetScreenshotMap("pic", "")));
  auto map = Run(dm.GetScreenshotMap("pic", "s/pic"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->m_totalSize, 768);
  EXPECT_EQ(DownloadedText("pic.pimp"), Text(Files().colored));
  EXPECT_TRUE(Run(dm.GetScreenshotMap("pic", "s/pic")));
  // The second read is served from the stored .pimp file, so the host count stays at one.
  EXPECT_EQ(host_.Count("db/s/pic"), 1);

  // Storing a map replaces the old-format screenshot.
  Put("other.asi1", Bytes(16, 1));
  EXPECT_TRUE(Run(dm.SetScreenshotMap("other", map)));
  EXPECT_TRUE(Downloaded("other.pimp"));
  EXPECT_FALSE(Downloaded("other.asi1"));
  // With an empty path only the file just stored can answer.
  EXPECT_TRUE(Run(dm.GetScreenshotMap("other", "")));

  // A store that fails keeps the old-format screenshot: it is all there is.
  std::filesystem::create_directories(downloads() / "kept.pimp" / "x");
  Put("kept.asi1", Bytes(16, 1));
  // A directory with content stands where kept.pimp should be written, so the store cannot
  // succeed. The old file may be deleted only after a successful store.
  EXPECT_FALSE(Run(dm.SetScreenshotMap("kept", map)));
  EXPECT_TRUE(Downloaded("kept.asi1"));
}

TEST_F(PreviewLoading, OldPreviewOutputIsCappedAtItsSize) {
  // 4096 bytes over the limit. Zeros compress well, so a small file unpacks to more than a preview
  // may hold.
  const Bytes tooLarge(DataManager::kPreviewOldBytes + 4096, 0);
  EXPECT_FALSE(LocalDataManager::DecodeLzf(Packed(tooLarge), DataManager::kPreviewOldBytes));
  // Exactly the allowed size must still pass, so the cap is inclusive.
  EXPECT_EQ(LocalDataManager::DecodeLzf(Packed(OldPreview()), DataManager::kPreviewOldBytes), OldPreview());

  host_.SetFile("db/p/bomb", Text(Packed(tooLarge)));
  // Unpacks without error and well under the cap, but 1000 bytes are not a whole preview, so the
  // size must match and not merely stay below the limit.
  host_.SetFile("db/p/short", Text(Packed(Bytes(1000, 3))));
  Ship("shippedbomb.asi", Packed(tooLarge));
  DataManager& dm = MakeOnHost();
  Request(dm, "bomb", "p/bomb");
  Request(dm, "short", "p/short");
  Request(dm, "shippedbomb");
  ASSERT_TRUE(WaitDelivered(3));
  for (const char* key : {"bomb", "short", "shippedbomb"}) {
    EXPECT_EQ(got_[key][0].type, PreviewResultType::Undefined) << key;
    // Refused data is not stored either, whether it came from the host or from the shipped files.
    EXPECT_FALSE(Downloaded(std::string(key) + ".asi")) << key;
  }
}

class PreviewConversion : public PreviewLoading {
 protected:
  void SetUp() override {
    PreviewLoading::SetUp();
    config_.RegeneratePreviewToV2 = true;
    // Run again because the setting changed after the base SetUp; the manager is made later and so
    // starts with conversion switched on.
    config_.Init();
    ShipCatalogue({"old1", "badrect"});
  }
  DataManager& MakeWithCatalogue() {
    DataManager& dm = MakeOnHost();
    // Loads the catalogue before any preview is requested: conversion needs the picture's record,
    // and a key without one keeps its old preview.
    EXPECT_TRUE(Run(dm.GetImages(false)));
    return dm;
  }
};

TEST_F(PreviewConversion, AConvertedOldPreviewIsFoundLocallyAndLeavesTheWorksScreenshot) {
  host_.SetFile("db/p/old1", Text(Files().previewOld));
  Put("old1.pimp", Files().colored);  // the work's own screenshot
  DataManager& dm = MakeWithCatalogue();
  // Asked for without the screenshot flag, so the ScreenshotV2 answer comes from the conversion
  // and not from the work's .pimp file.
  Request(dm, "old1", "p/old1");
  ASSERT_TRUE(WaitDelivered(1));
  MoreFrames();
  ASSERT_EQ(got_["old1"].size(), 1u);
  EXPECT_EQ(got_["old1"][0].type, PreviewResultType::ScreenshotV2);
  auto map = Serialization::Serializer::LoadFromBytes<core::ImageMap>(got_["old1"][0].bytes);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->m_cellSize, 128);
  // 384 is three cells of 128. The kit's screenshot has a total size of 768, so this also tells
  // the two maps apart.
  EXPECT_EQ(map->m_totalSize, 384);
  EXPECT_EQ(DownloadedText("old1.pimp"), Text(Files().colored));
  // The conversion is stored under its own extension, which is why the work's .pimp above stays
  // unchanged.
  EXPECT_TRUE(Downloaded("old1.asim"));

  Request(dm, "old1", "p/old1");
  ASSERT_TRUE(WaitDelivered(2));
  EXPECT_EQ(got_["old1"][1].type, PreviewResultType::ScreenshotV2);
  // The second answer is read from the stored conversion, so the old preview is not downloaded
  // again.
  EXPECT_EQ(host_.Count("db/p/old1"), 1);

  // A new preview replaces the conversion.
  dm.DeletePreview("old1", true);
  EXPECT_FALSE(Downloaded("old1.asim"));
}

TEST_F(PreviewConversion, AFailedConversionDeliversTheOldPreviewOnce) {
  host_.SetFile("db/p/orphan", Text(Files().previewOld));  // no catalogue record
  // This key has a catalogue record, so its conversion gets further than that of "orphan" and
  // fails on the rectangle set below.
  Put("badrect.asi", OldPreview());
  config_.NoFullscreenImageRect = {0.5f, 0.5f, 0.8f, 0.8f};
  config_.Init();
  DataManager& dm = MakeWithCatalogue();
  Request(dm, "orphan", "p/orphan");
  Request(dm, "badrect");
  ASSERT_TRUE(WaitDelivered(2));
  MoreFrames();
  for (const char* key : {"orphan", "badrect"}) {
    SCOPED_TRACE(key);
    // A failed conversion must fall back to one delivery, not one for the failure and another for
    // the old preview.
    ASSERT_EQ(got_[key].size(), 1u);
    EXPECT_EQ(got_[key][0].type, PreviewResultType::Preview_old);
    EXPECT_FALSE(Downloaded(std::string(key) + ".asim"));
  }
  EXPECT_EQ(host_.Count("db/p/orphan"), 1);
  // The 1024 texture of the failed crop went back to its pool.
  auto* pool = core::TexturesPoolsController::FindPool("1024|1024|ETC2_RGB");
  // The pool has to exist for the next check to mean anything: no active textures then shows that
  // the one taken was given back.
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->ActiveCount(), 0u);
}

}  // namespace
}  // namespace catalogue_test
