/*
 * Answers the game's dialog calls with a message box or, when headless, from a queue of scripted
 * answers. ShowDialog and ShowActionSheet get a button index from Choose and pass it to
 * PostAnswer, so the game hears it after the call has returned. QueueAnswer appends to m_answers
 * and Choose takes from the front, both under m_mutex.
 */
#include "engine/display.h"
#include "engine/log.h"
#include "native/desktop_modules.h"

namespace native {

DialogModule::DialogModule(bool headless) : Module(classes::kDialogs), m_headless(headless) {
  AddStatic("ShowOneButtonDialog", [this](const Args& a) {
    a.Expect(3);
    const std::string title = a.Text(0), message = a.Text(1), button = a.Text(2);
    if (m_headless)
      engine::Log::Info("DialogPlugin: \"" + title + "\" \"" + message + "\" [" + button + "]");
    else
      engine::ShowMessageBox(title, message, {button});
    return Value();
  });
  AddStatic("ShowDialog", [this](const Args& a) {
    a.Expect(6);
    // Index 0, the first button, is sent as "1" and the other as "0", so a dialog that falls back
    // on its last button answers "0".
    const int button = Choose(a.Text(0), a.Text(1), {a.Text(2), a.Text(3)});
    PostAnswer(a.Text(4), a.Text(5), button == 0 ? "1" : "0");
    return Value();
  });
  AddStatic("ShowActionSheet", [this](const Args& a) {
    a.Expect(5);
    const Texts& buttons = a.TextList(2);
    // Choose reads buttons.back(), so an empty list has to be refused here.
    if (buttons.empty()) throw CallError("an action sheet needs a button");
    // A wrong count is only logged; the list itself decides which buttons exist.
    if (a.Int(1) != static_cast<std::int32_t>(buttons.size()))
      engine::Log::Error("DialogPlugin: the sheet \"" + a.Text(0) + "\" counts " + std::to_string(a.Int(1)) +
                         " buttons and has " + std::to_string(buttons.size()));
    const int button = Choose(a.Text(0), "", buttons);
    PostAnswer(a.Text(3), a.Text(4), std::to_string(button));
    return Value();
  });
  AddAnswer("IsShowDialog", false);
  AddLogged(CallKind::Static, "HideDialog", 0, "dialogs close when answered");
}

void DialogModule::QueueAnswer(int button) {
  std::lock_guard lock(m_mutex);
  m_answers.push_back(button);
}

std::size_t DialogModule::QueuedAnswers() const {
  std::lock_guard lock(m_mutex);
  return m_answers.size();
}

// Returns an index from 0 to buttons.size() - 1. The last button stands in when the message box
// gives no answer, the queue is empty or the scripted index is out of range.
int DialogModule::Choose(const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons) {
  const int last = static_cast<int>(buttons.size()) - 1;
  const std::string& label = title.empty() ? message : title;
  if (!m_headless) {
    if (auto pressed = engine::ShowMessageBox(title, message, buttons)) return *pressed;
    engine::Log::Info("DialogPlugin: \"" + label + "\" answers its last button, " + buttons.back());
    return last;
  }
  std::optional<int> scripted;
  {
    std::lock_guard lock(m_mutex);
    if (!m_answers.empty()) {
      scripted = m_answers.front();
      m_answers.pop_front();
    }
  }
  if (!scripted) {
    engine::Log::Info("DialogPlugin: no scripted answer for \"" + label + "\"; its last button, " + buttons.back());
    return last;
  }
  // The entry has already left the queue, so a bad one does not spill over to the next dialog.
  // With two buttons last is 1, and a scripted 2 answers 1.
  if (*scripted < 0 || *scripted > last) {
    engine::Log::Error("DialogPlugin: the scripted answer " + std::to_string(*scripted) + " is no button of \"" +
                       label + "\"; its last button, " + buttons.back());
    return last;
  }
  engine::Log::Info("DialogPlugin: \"" + label + "\" answers " + buttons[static_cast<std::size_t>(*scripted)]);
  return *scripted;
}

}  // namespace native
