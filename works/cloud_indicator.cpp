/*
 * Turns two CloudManager events into the mark's life: the first-start event shows it and starts
 * the hiding timer, and the update event destroys its object.
 */
#include "works/cloud_indicator.h"

#include "engine/scheduler.h"
#include "works/cloud_manager.h"

namespace works {

void CloudIndicator::Start() {
  m_subscriptions += CloudManager::OnFirstStart().Subscribe([this] {
    gameObject()->SetActive(true);
    StartTask(ShowForAWhile());
  });
  m_subscriptions += CloudManager::OnUpdated().Subscribe([this] { engine::Destroy(gameObject()); });
}

engine::Task<void> CloudIndicator::ShowForAWhile() {
  co_await engine::Seconds(kShowSeconds);
  if (gameObject()->activeSelf() && enabled()) gameObject()->SetActive(false);
}

// The handlers capture this, so they must go with it.
void CloudIndicator::OnDestroy() { m_subscriptions.Clear(); }

}  // namespace works
