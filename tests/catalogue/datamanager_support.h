/*
 * Puts a data manager on scripted local files and a scripted content server, so that a test
 * controls everything the manager reads. A test writes the shipped or cached files, sets reply
 * texts on the fake, and then calls Make, which hands the same fake to the manager. Because the
 * fake stays shared and parses its texts at the time of the call, a reply changed after Make is
 * what the next refresh receives. Call counters show whether a refresh really asked the server.
 */
#pragma once
// A data manager on a fake content server.

#include <gtest/gtest.h>

#include "catalogue/data_manager.h"
#include "catalogue/loading_status.h"
#include "catalogue_support.h"
#include "core/app_data.h"
#include "engine/object.h"
#include "catalogue/catalogue_hooks.h"
#include "core/core_hooks.h"
#include "core/lockit_info.h"

#include <map>

namespace catalogue_test {

using catalogue::DataManager;
using catalogue::ImageInfo;
using catalogue::ImagesInfo;
using catalogue::Json;

// The content server as the data manager sees it; replies are JSON texts
// read as the server client reads them.
class FakeServer : public catalogue::ContentServer {
 public:
  // An unset reply stands for a server that gives no answer: the matching call returns null or
  // nullopt.
  std::optional<std::string> versions;
  std::optional<std::string> images;
  std::optional<std::string> bonusImages;
  std::optional<std::string> rating;
  std::optional<std::string> news;
  // Bodies for the byte calls, keyed by the exact name passed in. A missing entry gives nullopt,
  // while an empty string gives an empty vector.
  std::map<std::string, std::string> files;
  int imagesCalls = 0;
  int newsCalls = 0;
  int versionsCalls = 0;

  engine::Task<std::optional<Json>> GetVersions() override {
    ++versionsCalls;
    if (!versions) co_return std::nullopt;
    co_return Json::parse(*versions);
  }
  engine::Task<catalogue::ImagesInfoPtr> GetImagesList() override {
    // Counted before the reply is checked, so a fetch that gets no answer counts too.
    ++imagesCalls;
    if (!images) co_return nullptr;
    co_return ImagesInfo::CreateFromReplyText(*images);
  }
  engine::Task<catalogue::ImagesInfoPtr> GetBonusImages() override {
    if (!bonusImages) co_return nullptr;
    co_return ImagesInfo::CreateFromReplyText(*bonusImages);
  }
  engine::Task<std::shared_ptr<catalogue::ImagesRatingInfo>> GetRating() override {
    if (!rating) co_return nullptr;
    co_return std::make_shared<catalogue::ImagesRatingInfo>(Json::parse(*rating));
  }
  engine::Task<std::optional<Json>> GetNewsList() override {
    ++newsCalls;
    if (!news) co_return std::nullopt;
    co_return Json::parse(*news);
  }
  engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit() override { co_return nullptr; }
  engine::Task<std::optional<std::string>> GetLockitText() override { co_return std::nullopt; }
  engine::Task<bool> UpdateLockitByLocal(std::string, std::shared_ptr<core::LockitInfo>) override {
    co_return false;
  }
  engine::Task<std::optional<std::vector<std::uint8_t>>> GetRawBytes(std::string name) override {
    const auto it = files.find(name);
    if (it == files.end()) co_return std::nullopt;
    co_return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }
  engine::Task<std::optional<std::vector<std::uint8_t>>> GetIconBytes(std::string name) override {
    // GetRawBytes is virtual, so a derived fake that overrides it also changes what icons and
    // packages receive.
    std::optional<std::vector<std::uint8_t>> bytes = co_await GetRawBytes(std::move(name));
    co_return bytes;
  }
  // The loading status is ignored, so progress and cancel cannot be exercised through this fake.
  engine::Task<std::optional<std::vector<std::uint8_t>>> GetPackageBytes(std::string name, float,
                                                                         std::shared_ptr<catalogue::LoadingStatus>,
                                                                         std::uint64_t) override {
    std::optional<std::vector<std::uint8_t>> bytes = co_await GetRawBytes(std::move(name));
    co_return bytes;
  }
};

class DataManagerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    core::AppData::Init();
    // A saved-works check that finds none, so the server may drop pictures.
    catalogue::CatalogueHooks::Get().IsHaveSaves = [](const std::string&) { return false; };
    server_ = std::make_shared<FakeServer>();
  }
  void TearDown() override {
    // The manager's object is released before the base fixture takes down what its SetUp prepared.
    object_.reset();
    AppFixture::TearDown();
  }
  // Uses whatever server_ holds at the call, so a replacement must be assigned first. It does not
  // call Init, and the reference relies on object_ keeping the component alive.
  DataManager& Make() {
    object_ = engine::GameObject::Create("DataManager");
    auto* dm = object_->AddComponent<DataManager>();
    dm->SetServer(server_);
    return *dm;
  }
  static std::string Keys(const ImagesInfo& list) {
    std::string out;
    for (const auto& r : list.Images()) out += (out.empty() ? "" : ",") + r->Key;
    return out;
  }
  static std::string Reply(const std::vector<Json>& records) {
    Json all = Json::object();
    // Records are filed under their own key, so of two with the same key the later one remains.
    for (const auto& r : records) all[r["key"].get<std::string>()] = r;
    return Json{{"images", all}}.dump();
  }
  void ShipCatalogue(const std::vector<std::string>& keys) {
    ImagesInfo::ImageList list;
    // Falling stamps keep the given order newest first: three keys get 100, 99 and 98.
    std::int64_t t = 100;
    for (const auto& k : keys) list.Images.push_back(ImageInfo::CreateNew(Record(k, t--)));
    SaveRecord(assetsDir() / "image_list.bin", list);
  }
  std::shared_ptr<ImagesInfo::ImageList> StoredCatalogue() {
    return Serialization::Serializer::LoadFromFile<ImagesInfo::ImageList>(downloads().string() + "/image_list.bin");
  }

  std::shared_ptr<FakeServer> server_;
  std::shared_ptr<engine::GameObject> object_;
};

}  // namespace catalogue_test
