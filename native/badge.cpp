/*
 * Plays the badge through three static calls that share m_state under m_mutex. Start and end
 * change the state and write it to disk; a touch counts only between them, and may turn a waiting
 * click file into one message to the answer object.
 */
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "native/desktop_modules.h"
#include "native/detail/files.h"

namespace native {

BadgeModule::BadgeModule(std::filesystem::path dataDir, std::string answerObject)
    : Module(classes::kMakerWrapper), m_dataDir(std::move(dataDir)), m_answerObject(std::move(answerObject)) {
  AddStatic("onGameStart", [this](const Args& a) {
    a.Expect(2);
    std::lock_guard lock(m_mutex);
    m_state.shown = true;
    m_state.x = a.Int(0);
    m_state.y = a.Int(1);
    WriteState();
    engine::Log::Info("NuveloWrapper: badge shown at " + std::to_string(m_state.x) + ", " + std::to_string(m_state.y));
    return Value();
  });
  AddStatic("onGameEnd", [this](const Args& a) {
    a.Expect(0);
    std::lock_guard lock(m_mutex);
    m_state.shown = false;
    WriteState();
    engine::Log::Info("NuveloWrapper: badge hidden");
    return Value();
  });
  AddStatic("onUserInteraction", [this](const Args& a) {
    a.Expect(0);
    // Declared outside the locked block so that the answer is posted after m_mutex is released; a
    // receiver that came back into this module would otherwise block on it.
    std::string click;
    {
      std::lock_guard lock(m_mutex);
      if (!m_state.shown) return Value();
      // Counted before the click file is looked for, so a touch that taps nothing still counts.
      ++m_state.interactions;
      std::error_code ec;
      if (!std::filesystem::exists(ClickFile(), ec)) return Value();
      {
        std::ifstream in(ClickFile(), std::ios::binary);
        click.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      // Removed under the same lock as the read, so two touches at once cannot both send this
      // click.
      std::filesystem::remove(ClickFile(), ec);
    }
    engine::Log::Info("NuveloWrapper: badge tapped: " + click);
    PostAnswer(m_answerObject, "NuveBadgeClick", click);
    return Value();
  });
}

BadgeModule::State BadgeModule::Current() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

// The caller must hold m_mutex, which is not recursive, so it is not taken here. A failed write is
// logged and the state in memory stays changed.
void BadgeModule::WriteState() {
  nlohmann::ordered_json j;
  j["shown"] = m_state.shown;
  j["x"] = m_state.x;
  j["y"] = m_state.y;
  try {
    detail::WriteWhole(StateFile(), j.dump());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("NuveloWrapper: ") + e.what());
  }
}

}  // namespace native
