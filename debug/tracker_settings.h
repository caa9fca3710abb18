#pragma once
// Where content bug reports go: the issue tracker's base address, the
// reporting account's login and its API token. They are never part of the
// program or the repository: each is read from the environment
// (ZELVO_TRACKER_URL, ZELVO_TRACKER_LOGIN, ZELVO_TRACKER_TOKEN), else from
// the untracked file "tracker.json" in the persistent data folder
//   {"url": "https://studio.example.net", "login": "tester@studio.example", "token": "..."}
// The login and the token are never written to a log.

#include <optional>
#include <string>

namespace debug {

struct TrackerSettings {
  static constexpr const char* kFileName = "tracker.json";
  static constexpr const char* kUrlVariable = "ZELVO_TRACKER_URL";
  static constexpr const char* kLoginVariable = "ZELVO_TRACKER_LOGIN";
  static constexpr const char* kTokenVariable = "ZELVO_TRACKER_TOKEN";

  std::string baseUrl;  // without a trailing "/"
  std::string login;
  std::string apiToken;

  // The settings of this run, or none with the reason in `whyNot` (a line
  // for the log that names what is missing, never a secret). A base address
  // must be https, or http to this machine (a test tracker): credentials
  // never travel in the clear to another host.
  static std::optional<TrackerSettings> Load(std::string* whyNot = nullptr);
};

}  // namespace debug
