#pragma once
// A data manager whose server client talks to a content host on 127.0.0.1,
// and the files of one small picture as the content kit makes them.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/server_connector.h"
#include "datamanager_support.h"
#include "tests/support/picture_test_support.h"
#include "tests/support/test_http_server.h"
#include "tools/picture-kit/kit_commands.h"

namespace catalogue_test {

using Bytes = std::vector<std::uint8_t>;

// The kit's files of one picture (package, number model, previews, the
// finished picture's tiled image), made once.
inline const kit::PictureFiles& Files() {
  static const kit::PictureFiles files = [] {
    const kit::BuiltPicture picture = package_test::BuildSvg(package_test::kHitDrawing, "pic");
    std::string error;
    auto made = kit::MakePictureFiles(picture, false, false, &error);
    if (!made) throw std::runtime_error("picture files: " + error);
    return std::move(*made);
  }();
  return files;
}

inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class PicturesTest : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    config_.IsOnlyMainHost = true;
    catalogue::ServerConnector::SetMainHost(host_.BaseUrl());
  }
  void TearDown() override {
    catalogue::ServerConnector::SetMainHost("http://127.0.0.1:8080/");
    DataManagerTest::TearDown();
  }
  // A data manager on the host.
  DataManager& MakeOnHost() {
    object_ = engine::GameObject::Create("DataManager");
    auto* dm = object_->AddComponent<DataManager>();
    dm->SetServer(std::make_shared<catalogue::ServerConnector>());
    return *dm;
  }
  // Waits for real work on frames of zero length (game time stands still).
  bool Io(const std::function<bool()>& done, double realSeconds = 20.0) {
    return frames_->WaitFor(done, realSeconds);
  }
  bool Downloaded(const std::string& name) const { return std::filesystem::exists(downloads() / name); }
  std::string DownloadedText(const std::string& name) const { return ReadText((downloads() / name).string()); }
  void Ship(const std::string& name, const Bytes& bytes) { WriteText(assetsDir() / name, Text(bytes)); }
  void Put(const std::string& name, const Bytes& bytes) { WriteText(downloads() / name, Text(bytes)); }

  testsupport::TestHttpServer host_;
};

}  // namespace catalogue_test
