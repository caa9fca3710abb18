/*
 * Collects the tracker's address, login and token, with each value looked up separately in the
 * environment and then in the JSON file. Load reads the file once, fills the settings, and checks
 * first that all are present and then that the address is acceptable. A failure at either stage
 * returns no settings, with a reason if the caller asked for one.
 */
#include "debug/tracker_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/application.h"
#include "engine/web/web_request.h"

namespace debug {
namespace {

// The file's settings; empty values where it has none.
nlohmann::json ReadFile(std::string* problem) {
  engine::App* app = engine::App::Current();
  // Without an app there is no data folder; the environment can still supply everything.
  if (!app) return nlohmann::json::object();
  const std::filesystem::path file = app->Application().persistentDataPath() / TrackerSettings::kFileName;
  std::error_code ec;
  // The error-code overload does not throw. A missing file is normal and sets no problem text.
  if (!std::filesystem::is_regular_file(file, ec)) return nlohmann::json::object();
  std::ifstream in(file, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // takes the branch below.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    *problem = std::string(TrackerSettings::kFileName) + " is not a JSON object";
    return nlohmann::json::object();
  }
  return json;
}

std::string Setting(const char* variable, const nlohmann::json& file, const char* key) {
  // A variable that is set but empty counts as unset, so the file's value is used.
  if (const char* value = std::getenv(variable); value && *value) return value;
  const auto it = file.find(key);
  // A value of another type, such as a number, counts as absent; get<std::string> would throw on
  // it.
  return it != file.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsLoopback(const std::string& hostPort) {
  // Drops the port: "localhost:8080" becomes "localhost".
  const std::string host = hostPort.substr(0, hostPort.rfind(':'));
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

}  // namespace

std::optional<TrackerSettings> TrackerSettings::Load(std::string* whyNot) {
  std::string problem;
  const nlohmann::json file = ReadFile(&problem);
  TrackerSettings s;
  s.baseUrl = Setting(kUrlVariable, file, "url");
  s.login = Setting(kLoginVariable, file, "login");
  s.apiToken = Setting(kTokenVariable, file, "token");
  while (!s.baseUrl.empty() && s.baseUrl.back() == '/') s.baseUrl.pop_back();

  std::string missing;
  auto need = [&](const std::string& value, const char* what) {
    if (!value.empty()) return;
    if (!missing.empty()) missing += ", ";
    missing += what;
  };
  // Trailing slashes are already gone, so an address of just "/" is reported as missing.
  need(s.baseUrl, "address");
  need(s.login, "login");
  need(s.apiToken, "API token");
  if (!missing.empty()) {
    if (whyNot) {
      *whyNot = "no tracker " + missing + " (set " + kUrlVariable + ", " + kLoginVariable + " and " + kTokenVariable +
                ", or \"url\", \"login\" and \"token\" in " + kFileName + " of the data folder)";
      if (!problem.empty()) *whyNot += "; " + problem;
    }
    return std::nullopt;
  }
  const std::string host = engine::web::HostOf(s.baseUrl);
  const bool https = s.baseUrl.size() >= 8 && std::equal(s.baseUrl.begin(), s.baseUrl.begin() + 8, "https://",
                                                         [](char a, char b) { return std::tolower(a) == b; });
  if (host.empty() || (!https && !IsLoopback(host))) {
    if (whyNot) *whyNot = "the tracker address must be https (or http to this machine): " + engine::web::LogExcerpt(s.baseUrl, 120);
    return std::nullopt;
  }
  return s;
}

}  // namespace debug
