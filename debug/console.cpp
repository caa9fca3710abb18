/*
 * Collects log messages into a bounded list and draws them in an immediate-mode window. Awake
 * builds the sink, OnEnable connects it to the engine's log and OnGUI to the GUI pass, and
 * OnDisable cuts both links. The sink is shared with the threads that log, so its mutex is held
 * around each access to the list; the toggles, scroll position and window rectangle have no lock.
 * The current console and the added tools sit in world state, so a tool can be added while no
 * console exists.
 */
#include "debug/console.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <deque>
#include <mutex>
#include <utility>

#include "core/game_config.h"
#include "debug/debug_controller.h"
#include "engine/render/screen.h"
#include "engine/slots.h"
#include "engine/ui/immediate_gui.h"

namespace debug {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx: in C3 A9, C3 gives C0 and
// starts a character, A9 gives 80 and continues it.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

ImVec4 ToImGui(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

const engine::Color kStackColor{0.5f, 0.5f, 0.5f, 1.0f};
const engine::Color kButtonColor{0.22f, 0.22f, 0.24f, 1.0f};

struct Tool {
  std::uint64_t id;
  std::string label;
  Console::ToolAction action;
};
struct ConsoleState {
  engine::Handle<Console> instance;
  std::vector<Tool> tools;
  std::uint64_t lastToolId = 0;
};
ConsoleState& State() { return engine::World().Get<ConsoleState>(); }

void Tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace

std::string ShortenLogMessage(std::string_view message) {
  // Counts characters, not bytes, and never cuts one in two.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (IsContinuationByte(message[i])) continue;
    // Reached at the first byte of character 1001, so the prefix holds exactly 1000 whole
    // characters; a message of exactly 1000 leaves the loop and is returned unchanged.
    if (characters == kMaxMessageLength) return std::string(message.substr(0, i)) + "...";
    ++characters;
  }
  return std::string(message);
}

// The stored messages: the log's handler appends from any thread.
struct Console::Sink {
  mutable std::mutex mutex;
  std::deque<Log> logs;

  void Append(const std::string& message, const std::string& stackTrace, engine::LogType type) {
    // Shortened and copied before the lock is taken, so logging threads hold the mutex only for
    // the insertion and trim.
    Log entry{ShortenLogMessage(message), stackTrace, type};
    std::lock_guard lock(mutex);
    logs.push_back(std::move(entry));
    while (logs.size() > kMaxLogs) logs.pop_front();
  }
};

Console* Console::Inst() { return State().instance.get(); }

const std::map<engine::LogType, engine::Color>& Console::s_logTypeColors() {
  static const std::map<engine::LogType, engine::Color> colors = {
      {engine::LogType::Error, {1, 0, 0, 1}},
      {engine::LogType::Warning, {1, 0.92f, 0.016f, 1}},
      {engine::LogType::Log, {1, 1, 1, 1}},
      {engine::LogType::Exception, {1, 0, 0, 1}},
  };
  return colors;
}

void Console::Awake() {
  // Must exist before OnEnable, whose log handler copies this pointer.
  m_sink = std::make_shared<Sink>();
  State().instance = engine::Ref(this);
  // Measured once, here: a 1920 x 1080 screen gives x 20, y 20, width 1880, height 1040.
  m_windowRect = {float(Margin), float(Margin), float(engine::Screen::width() - 2 * Margin),
                  float(engine::Screen::height() - 2 * Margin)};
  // The keep-alive mark goes on the topmost ancestor, not on the console's own object.
  engine::GameObject* root = gameObject();
  while (root->parent()) root = root->parent();
  engine::DontDestroyOnLoad(root);
}

void Console::OnEnable() {
  // A release build has no console: nothing kept, no GUI pass.
  if (const core::GameConfig* config = core::GameConfig::Instance(); config && config->IsRelease) return;
  // The handler holds the sink by shared pointer and not the console, so a message arriving from
  // another thread while the console goes away still has a live list to append to.
  m_logSubscription = engine::Log::SubscribeMessages(
      [sink = m_sink](engine::LogType type, const std::string& message, const std::string& stackTrace) {
        sink->Append(message, stackTrace, type);
      });
  // This one captures the console itself, so the subscription must be reset before the console is
  // gone.
  m_guiSubscription = engine::ImmediateGui::Get().OnGUI().Subscribe([this] { OnGUI(); });
}

// Stops new messages and drawing; the messages already stored stay for the next enable.
void Console::OnDisable() {
  m_logSubscription.Reset();
  m_guiSubscription.Reset();
}

void Console::OnDestroy() {
  m_logSubscription.Reset();
  m_guiSubscription.Reset();
}

void Console::HandleLog(const std::string& message, const std::string& stackTrace, engine::LogType type) {
  if (m_sink) m_sink->Append(message, stackTrace, type);
}

std::vector<Console::Log> Console::Logs() const {
  if (!m_sink) return {};
  std::lock_guard lock(m_sink->mutex);
  return {m_sink->logs.begin(), m_sink->logs.end()};
}

namespace {
// The indices the window lists: with Collapse a message equal to the one
// stored before it is left out; with Only Errors ordinary messages are.
template <class Logs>
std::vector<std::size_t> Visible(const Logs& logs, bool collapse, bool onlyErrors) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    // Compares with the stored neighbour, not the last one listed: A, A, B, A gives indices 0, 2,
    // 3. The test i > 0 keeps the first entry from reading before the list.
    if (collapse && i > 0 && logs[i].Message == logs[i - 1].Message) continue;
    // Warnings pass this filter along with errors and exceptions.
    if (onlyErrors && logs[i].Type == engine::LogType::Log) continue;
    out.push_back(i);
  }
  return out;
}
}  // namespace

// The indices fit the list only until it next changes: once it holds 2000 messages, an append
// drops the front one and shifts the rest down by one.
std::vector<std::size_t> Console::VisibleLogs() const {
  if (!m_sink) return {};
  std::lock_guard lock(m_sink->mutex);
  return Visible(m_sink->logs, m_collapse, m_showErrors);
}

void Console::Clear() {
  if (!m_sink) return;
  std::lock_guard lock(m_sink->mutex);
  m_sink->logs.clear();
}

std::uint64_t Console::AddTool(std::string label, ToolAction action) {
  ConsoleState& state = State();
  // Ids start at 1 and are not reused, so removing a tool twice cannot hit a later one.
  const std::uint64_t id = ++state.lastToolId;
  state.tools.push_back({id, std::move(label), std::move(action)});
  return id;
}

void Console::RemoveTool(std::uint64_t id) {
  std::erase_if(State().tools, [id](const Tool& t) { return t.id == id; });
}

void Console::OnGUI() {
  DebugController* controller = DebugController::Instance();
  // Turning the debug texts off hides the window as well but leaves m_show alone, so it returns as
  // it was.
  if (!controller || !controller->EnableDebugTexts || !m_sink) return;

  // 50 pixels from the top, the button that opens and closes the window.
  constexpr ImGuiWindowFlags kBare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoMove;
  // It stays over the console's window, so the window can always be closed.
  ImGui::SetNextWindowPos(ImVec2(0, 50));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_Button, ToImGui(kButtonColor));
  if (ImGui::Begin("##ConsoleButton", nullptr, kBare)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (ImGui::Button("Console", ImVec2(500, 0))) m_show = !m_show;
  }
  // ImGui wants End after every Begin, even one that returned false, and the style pops must come
  // before the early return below to keep the stacks balanced.
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (!m_show) return;

  // ImGui takes the window's identity from the part after "###", so the visible title could change
  // without making it a different window.
  const std::string title = "Console###" + std::to_string(kWindowId);
  // Position and size are applied only when the window appears; on other frames the user's moves
  // and resizes stand.
  ImGui::SetNextWindowPos(ImVec2(m_windowRect.x, m_windowRect.y), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(m_windowRect.width, m_windowRect.height), ImGuiCond_Appearing);
  if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    const float footer = ImGui::GetFrameHeightWithSpacing();
    // Asked before BeginChild, after which the question would concern the child window.
    const bool appearing = ImGui::IsWindowAppearing();
    ImGui::BeginChild("Messages", ImVec2(0, -footer));
    if (appearing) {
      // Reopened where it was left.
      ImGui::SetScrollX(m_scrollPosition.x);
      ImGui::SetScrollY(m_scrollPosition.y);
    }
    {
      // The lock spans filtering and drawing, since an append in between would make the indices
      // stale. It ends before the controls because Clear locks the same non-recursive mutex.
      std::lock_guard lock(m_sink->mutex);
      const auto& logs = m_sink->logs;
      ImGui::PushTextWrapPos(0.0f);
      for (std::size_t i : Visible(logs, m_collapse, m_showErrors)) {
        const Log& log = logs[i];
        const auto colour = s_logTypeColors().find(log.Type);
        ImGui::PushStyleColor(ImGuiCol_Text,
                              ToImGui(colour != s_logTypeColors().end() ? colour->second : engine::Color::white()));
        // Drawn as a plain range, so a percent sign in a message is not taken as a format.
        ImGui::TextUnformatted(log.Message.data(), log.Message.data() + log.Message.size());
        ImGui::PopStyleColor();
        if (m_showStack && !log.StackTrace.empty()) {
          ImGui::PushStyleColor(ImGuiCol_Text, ToImGui(kStackColor));
          ImGui::TextUnformatted(log.StackTrace.data(), log.StackTrace.data() + log.StackTrace.size());
          ImGui::PopStyleColor();
        }
      }
      ImGui::PopTextWrapPos();
    }
    // Read while the child is still the current window; after EndChild these calls would give the
    // outer window's scroll.
    m_scrollPosition = {ImGui::GetScrollX(), ImGui::GetScrollY()};
    ImGui::EndChild();

    ImGui::PushStyleColor(ImGuiCol_Text, ToImGui(engine::Color::white()));
    if (ImGui::Button(m_clearLabel.text)) Clear();
    Tooltip(m_clearLabel.tooltip);
    ImGui::SameLine();
    ImGui::Checkbox(m_showStackLabel.text, &m_showStack);
    Tooltip(m_showStackLabel.tooltip);
    ImGui::SameLine();
    ImGui::Checkbox(m_collapseLabel.text, &m_collapse);
    Tooltip(m_collapseLabel.tooltip);
    ImGui::SameLine();
    ImGui::Checkbox(m_showErrorsLabel.text, &m_showErrors);
    Tooltip(m_showErrorsLabel.tooltip);
    // A copy, so an action may add or remove tools without upsetting this loop.
    const std::vector<Tool> tools = State().tools;
    for (const Tool& tool : tools) {
      ImGui::SameLine();
      // The id keeps equal labels apart: "Dump" with id 3 becomes "Dump##tool3", and ImGui shows
      // only "Dump".
      const std::string label = tool.label + "##tool" + std::to_string(tool.id);
      if (ImGui::Button(label.c_str()) && tool.action) tool.action();
    }
    ImGui::PopStyleColor();
  }
  // Remembered for the next time the window appears; must be read before End.
  const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  m_windowRect = {position.x, position.y, size.x, size.y};
  ImGui::End();
}

}  // namespace debug
