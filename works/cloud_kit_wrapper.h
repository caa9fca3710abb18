#pragma once
// CloudKitWrapper: the other platform's saved-games transport. Here it is
// signed in from its creation and does nothing: its requests are never
// answered. The app never creates it on this platform.

#include "works/i_sync_wrapper.h"

namespace works {

class CloudKitWrapper : public ISyncWrapper {
 public:
  engine::Task<void> Init() override;
  void GetRecord(std::string, std::string, std::string, std::string) override {}
  void UploadRecord(std::string, std::string, std::string, std::string) override {}
  void DeleteRecord(std::string) override {}
  void DeleteAllRecords() override {}
  void SignOut() override {}
  bool Inited() const override { return true; }
  void ApplicationInBackground(bool) {}
};

}  // namespace works
