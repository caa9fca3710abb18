/*
 * Keeps one set of random ids per data folder and tells the install date and the language of the
 * machine. Load is the centre: it reads the ids from a JSON file, or makes and writes new ones,
 * and holds them in m_ids for the rest of the run. InstallDate asks the file system first and
 * falls back on the time stored with the ids. Locale reads the environment alone.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>

#include "engine/log.h"
#include "native/desktop_modules.h"
#include "native/detail/files.h"

namespace native {

namespace {

constexpr const char* kFactsFile = "device.json";

std::string RandomHex(std::mt19937_64& random, std::size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The low four bits of each draw pick one digit.
  for (std::size_t i = 0; i < digits; ++i) out += kDigits[random() & 15];
  return out;
}

// A random (version 4) UUID.
std::string RandomUuid(std::mt19937_64& random) {
  std::string hex = RandomHex(random, 32);
  hex[12] = '4';
  // The first digit of the fourth group holds the UUID variant, so it must be 8, 9, a or b.
  hex[16] = "89ab"[random() & 3];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace

// The lock is held from the check to the end, so threads that arrive together get the same ids.
// The reference outlives the lock: m_ids must not be replaced once it is set.
const DeviceFacts::Ids& DeviceFacts::Load() {
  std::lock_guard lock(m_mutex);
  if (m_ids) return *m_ids;
  const auto file = m_dataDir / kFactsFile;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    try {
      std::ifstream in(file, std::ios::binary);
      const auto json = nlohmann::json::parse(in);
      // at() throws when an id is missing, which leads to new ids below; a missing "made" is
      // accepted as an empty text.
      Ids ids{json.at("adid").get<std::string>(), json.at("androidId").get<std::string>(),
              json.at("appInstanceId").get<std::string>(), json.value("made", std::string())};
      if (ids.adid.empty() || ids.androidId.empty() || ids.appInstanceId.empty())
        throw std::runtime_error("an id is empty");
      return m_ids.emplace(std::move(ids));
    } catch (const std::exception& e) {
      engine::Log::Error("DeviceFacts: " + file.string() + " is unreadable, new ids are made: " + e.what());
    }
  }
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  Ids ids{RandomUuid(random), RandomHex(random, 16), RandomHex(random, 32),
          detail::UtcIso(std::chrono::system_clock::now())};
  try {
    const nlohmann::ordered_json json{
        {"adid", ids.adid}, {"androidId", ids.androidId}, {"appInstanceId", ids.appInstanceId}, {"made", ids.made}};
    detail::WriteWhole(file, json.dump(2) + "\n");
  } catch (const std::exception& e) {
    // The new ids still serve this run; the next one finds no usable file and makes others.
    engine::Log::Error(std::string("DeviceFacts: the ids cannot be kept: ") + e.what());
  }
  return m_ids.emplace(std::move(ids));
}

std::string DeviceFacts::InstallDate() {
  struct statx st {};
  // statx can succeed without knowing the creation time, so the mask has to be checked too.
  if (::statx(AT_FDCWD, m_dataDir.c_str(), 0, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME)) {
    const auto born = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(st.stx_btime.tv_sec));
    return detail::UtcIso(born);
  }
  // A file system that keeps no creation time: when the ids were made.
  return Load().made;
}

std::string DeviceFacts::Locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string locale(value);
    // Cuts the encoding and the modifier: "de_DE.UTF-8" becomes "de_DE".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") break;
    const bool plain = !locale.empty() && std::all_of(locale.begin(), locale.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '_';
    });
    if (plain) return locale;
    engine::Log::Warning(std::string("DeviceFacts: ") + name + "=" + value + " is no locale; en_US is used");
    break;
  }
  return "en_US";
}

}  // namespace native
