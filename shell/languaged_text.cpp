/*
 * Builds the string a label displays and rebuilds it when the localisation table changes. Both
 * SetText forms, Start and the table's update event end in UpdateText, which reads the label's
 * colour and lets BuildText apply case, surrounding texts, hashtag colours and bold colours in
 * that order.
 */
#include "shell/languaged_text.h"

#include <cstdio>

#include "engine/render/color.h"
#include "engine/ui/text.h"
#include "shell/unicode_case.h"

namespace shell {
namespace {

std::string Hex(const engine::Color32& c, bool alpha) {
  char buf[9];
  if (alpha) std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
  else std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position and the loop would not end.
  if (from.empty()) return;
  // Searching goes on behind the inserted text, so a replacement that contains the pattern, as a
  // wrapped hashtag does, is not replaced again.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

constexpr std::string_view kCloseColor = "</color>";

// Wraps every hashtag (from "#" up to and including the blank after it) in an
// opaque colour tag.
std::string HighlightHashtags(std::string text, const std::string& hex6) {
  text += ' ';
  for (;;) {
    // Starts behind the last closing tag, as the colour code inside an inserted tag also begins
    // with "#". In "#cat and #dog " the first pass wraps "#cat " and the next one begins at "and".
    const std::size_t lastClose = text.rfind(kCloseColor);
    const std::size_t from = lastClose == std::string::npos ? 0 : lastClose + kCloseColor.size();
    const std::size_t hash = text.find('#', from);
    if (hash == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t\n\r", hash);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string tag = text.substr(hash, end - hash);
    ReplaceAll(text, tag, "<color=#" + hex6 + ">" + tag + std::string(kCloseColor));
  }
  // Take the added blank away again: the last character, or the one before
  // the closing tag of a hashtag that ends the text.
  if (!text.empty() && text.back() == ' ') {
    text.pop_back();
  } else if (text.size() > kCloseColor.size() &&
             text.compare(text.size() - kCloseColor.size(), kCloseColor.size(), kCloseColor) == 0 &&
             text[text.size() - kCloseColor.size() - 1] == ' ') {
    text.erase(text.size() - kCloseColor.size() - 1, 1);
  }
  return text;
}

}  // namespace

void LanguagedText::Awake() {
  auto manager = LocalizationManager::SharedInstance();
  auto self = engine::Ref(this);
  // The handle lets the listener find out that the label is gone.
  m_onUpdated = manager->OnUpdated.Subscribe([self] {
    if (LanguagedText* label = self.get()) label->UpdateText();
  });
}

void LanguagedText::Start() { UpdateText(); }

void LanguagedText::OnDestroy() { m_onUpdated.Reset(); }

void LanguagedText::SetText(const std::string& text) {
  customText = text;
  UpdateText();
}

void LanguagedText::SetText(LocalizeKeys newKey) {
  key = newKey;
  customText.clear();
  UpdateText();
}

std::string LanguagedText::BuildText(const engine::Color& labelColor) const {
  LocalizationManager* manager = LocalizationManager::Instance();
  std::string text = !customText.empty() ? customText : manager->GetString(key, format, formattedEnter);
  if (upper) text = ToUpper(text, manager->DeviceCulture());
  text = manager->IsRtl() ? postText + text + preText : preText + text + postText;
  // Has to come before the bold step, whose inserted colour codes contain "#" and would be taken
  // for hashtags.
  if (highHashtags) text = HighlightHashtags(std::move(text), Hex(engine::Color32(labelColor), false));
  if (boldToAlpha1) {
    engine::Color bold = labelColor;
    // Closes 70 percent of the gap to opaque: an alpha of 0.5 becomes 0.85, and 1 stays 1.
    bold.a = bold.a + (1.0f - bold.a) * 0.7f;
    ReplaceAll(text, "<b>", "<color=#" + Hex(engine::Color32(bold), true) + ">");
    ReplaceAll(text, "</b>", kCloseColor);
  }
  return text;
}

void LanguagedText::UpdateText() {
  engine::ui::Text* label = GetComponent<engine::ui::Text>();
  if (!label) return;
  label->SetText(BuildText(label->color()));
}

}  // namespace shell
