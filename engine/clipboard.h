#pragma once
// The clipboard: a text buffer of the run that also goes to the system's
// clipboard when a window's video system is up (headless runs and tests keep
// it in the buffer only).

#include <string>

namespace engine::Clipboard {

void SetText(const std::string& text);
// The last text set in this run; empty when none.
std::string GetText();

}  // namespace engine::Clipboard
