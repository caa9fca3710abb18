#pragma once
// The app's local folders, the names of its cache files and of the content
// server's files, the current content host and the maker's link addresses.
// The folders are set up once per App, on first use: the three writable
// folders are created and the engine's temporary-cache folder is emptied of
// files (its subfolders stay).

#include <string>

namespace core {

class AppPathsConfig {
 public:
  // Folders, each ending in "/".
  static const std::string& SavesPath();            // <data>/Saves/
  static const std::string& SavedImagesPath();      // <data>/SavedImages/
  static const std::string& DownloadsPath();        // <data>/StreamingAssets/
  static const std::string& StreamingAssetsPath();  // shipped content

  // Cache files.
  static constexpr const char* ImagesOldFile = "images.bin";
  static constexpr const char* ImagesFile = "image_list.bin";
  static constexpr const char* LockitFile = "lockit.bin";
  static constexpr const char* ApiUrlInfoFile = "1.bin";
  static constexpr const char* VersionsFile = "ver.bin";
  static constexpr const char* BonusImagesFile = "bsaves.bin";
  static constexpr const char* NewsFile = "news.bin";

  // Content server files.
  static constexpr const char* ApiUrlInfoServer = "servers";
  static constexpr const char* LockitServerFile = "localization";
  static constexpr const char* VersionsServer = "versions";
  static constexpr const char* RatingServer = "rating";
  static constexpr const char* BonusImagesHost = "bonusimages";
  static constexpr const char* NewsServer = "news";

  // The maker's pages, opened by the about window.
  static constexpr const char* TermsUrl = "https://www.nuvelo.com/terms-of-use/";
  static constexpr const char* PrivacyUrl = "https://www.nuvelo.com/privacy-policy/";
  static constexpr const char* Nuvelo_com = "https://www.nuvelo.com/";
  static constexpr const char* NuveloGames = "https://play.google.com/store/apps/developer?id=Nuvelo";
  static constexpr const char* NuveloFacebook = "https://www.facebook.com/nuvelo/";

  // The content host the app starts with.
  static constexpr const char* DefaultHost = "http://127.0.0.1:8765/";

  // The current content host: an absolute address ending in "/"; the default
  // at every start, changed in memory only.
  static std::string Host();
  static void SetHost(const std::string& host);
};

}  // namespace core
