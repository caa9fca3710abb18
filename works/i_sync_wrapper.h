#pragma once
// The saved-games transport as the cloud manager sees it. Answers come back
// by calling a handler of the cloud manager by the name the request carries:
// the first handler on success (with the folder followed by the record name),
// the second on failure (with the name alone). Main thread only.

#include <string>

#include "engine/task.h"

namespace works {

class ISyncWrapper {
 public:
  virtual ~ISyncWrapper() = default;

  // Runs the sign-in flow; completes when it ends.
  virtual engine::Task<void> Init() = 0;
  // Downloads the saved game `recordName` into folderPathForSave + recordName.
  virtual void GetRecord(std::string folderPathForSave, std::string recordName, std::string downloadedCallback,
                         std::string notFoundCallback) = 0;
  // Uploads the file folderPathForSave + recordName as the saved game `recordName`.
  virtual void UploadRecord(std::string folderPathForSave, std::string recordName, std::string saveSuccessCallback,
                            std::string saveErrorCallback) = 0;
  // Deletes the saved game; no answer.
  virtual void DeleteRecord(std::string recordName) = 0;
  virtual void DeleteAllRecords() = 0;
  virtual void SignOut() = 0;
  // Signed in.
  virtual bool Inited() const = 0;
};

}  // namespace works
