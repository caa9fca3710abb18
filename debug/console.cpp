#include "debug/console.h"

namespace debug {

std::string ShortenLogMessage(std::string_view message) { return std::string(message); }

struct Console::Sink {};

Console* Console::Inst() { return nullptr; }
const std::map<engine::LogType, engine::Color>& Console::s_logTypeColors() {
  static const std::map<engine::LogType, engine::Color> colors;
  return colors;
}
void Console::HandleLog(const std::string&, const std::string&, engine::LogType) {}
std::vector<Console::Log> Console::Logs() const { return {}; }
std::vector<std::size_t> Console::VisibleLogs() const { return {}; }
void Console::Clear() {}
void Console::OnGUI() {}
std::uint64_t Console::AddTool(std::string, ToolAction) { return 0; }
void Console::RemoveTool(std::uint64_t) {}
void Console::Awake() {}
void Console::OnEnable() {}
void Console::OnDisable() {}
void Console::OnDestroy() {}

}  // namespace debug
