#pragma once
// A month header of the daily calendar: the month's name, how many of its
// pictures are completed, and a fold arrow. A tap folds or unfolds the month.

#include "engine/event.h"
#include "engine/object.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace menu {

struct MonthInfo;

class MonthContainer : public engine::Component {
 public:
  // The labels and placement of `monthInfo`'s header at `posY` in the content.
  void Init(const MonthInfo& monthInfo, float posY);
  // Folds an open month, unfolds a folded one, and raises OnToggle.
  void Toggle();
  // The arrow of an open month (turned -90 degrees) and of a folded one.
  void Open();
  void Close();

  int MonthNumber() const { return m_monthNumber; }
  bool Opened() const { return m_opened; }

  // The month's sequence number and its new open state.
  engine::Event<int, bool> OnToggle;

  // Set by the template.
  engine::Handle<engine::ui::Text> _textDone;
  engine::Handle<engine::ui::Text> _monthName;
  engine::Handle<engine::Transform> _arrow;
  engine::Handle<engine::ui::Button> m_button;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  int m_monthNumber = 0;
  bool m_opened = true;
  engine::Subscription m_click;
};

}  // namespace menu
