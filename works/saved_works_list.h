#pragma once
// SavedWorksList: the one gateway to the player's works. It keeps the index
// of saved works (picture key -> SavedWorkInfo), stored as "swl.swl" in the
// saves folder, and a cache of the WorkData objects read or made in this
// run, so every part of the app works on one object per picture.
//
// Works are written only through Save; the index is written by one writer
// loop whenever it is marked as changed, from a copy serialised on the main
// thread, so changes made during a write reach the next one. A failed index
// write keeps the mark, is logged and is tried again after the next change
// or a second later. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "engine/event.h"
#include "engine/task.h"
#include "works/saved_work_info.h"
#include "works/work_data.h"

namespace works {

class SavedWorksList : public std::enable_shared_from_this<SavedWorksList> {
 public:
  using SavesMap = core::OrderedMap<std::string, SavedWorkInfoPtr>;

  static constexpr const char* s_filePath = "swl.swl";
  static constexpr const char* Ext = ".dat";
  // How long a failed index write waits for a change before it is tried again.
  static constexpr double kRetrySeconds = 1.0;

  // The index; null until Init has run. Callers may change an entry's date.
  std::shared_ptr<SavesMap> Saves;

  engine::Event<> OnWorkListSaved;      // after each index write (see LastWriteSucceeded)
  engine::Event<> OnWorksUpdated;       // the work cache was emptied by a catalogue update
  engine::Event<WorkDataPtr> OnWorkUpdated;  // after each successful save of a work

  SavedWorksList();
  ~SavedWorksList();
  SavedWorksList(const SavedWorksList&) = delete;
  SavedWorksList& operator=(const SavedWorksList&) = delete;

  // The app controller's index, else the one last initialised in this App.
  static std::shared_ptr<SavedWorksList> Instance();

  engine::Task<void> Init();
  // Marks the index as changed; the writer loop writes it.
  void Save();
  // Writes a work (not one without fills unless forced) and updates its entry.
  engine::Task<bool> Save(WorkDataPtr workData, bool updateDate, bool isForceSave);
  // The cached, the saved or a new work of the picture; never null.
  engine::Task<WorkDataPtr> WorkOfImageId(std::string key);
  // The work of a record file stem (cached), or null.
  engine::Task<WorkDataPtr> WorkByFilename(std::string stem);
  // The record of a stem as stored, or null; the cache is not touched.
  engine::Task<WorkDataPtr> Load(std::string stem);

  SavedWorkInfoPtr SaveOfImageId(const std::string& key) const;
  bool IsHaveSaves(const std::string& key, bool isCheckFile) const;
  bool IsCompleted(const std::string& key) const;
  engine::Task<bool> IsBegined(std::string key);
  // Deletes the record files of the keys' entries and the entries, and the
  // works from the cache; marks the index as changed.
  void DeleteSaves(const std::vector<std::string>& keys);
  void DeleteAll();

  static std::string GetPathToSave(const std::string& stem);

  // ---- inspection ----
  bool IsNeedSave() const { return m_isNeedSave; }
  // False once an index write failed, until one succeeds.
  bool LastWriteSucceeded() const { return m_lastWriteSucceeded; }
  const std::string& IndexPath() const { return m_indexPath; }
  bool IsCached(const std::string& key) const { return m_cachedWorks.ContainsKey(key); }
  // Counts the changes marked so far; WrittenChangeCount is the count the
  // last index write (attempted) included.
  std::uint64_t ChangeCount() const { return m_changes; }
  std::uint64_t WrittenChangeCount() const { return m_writtenChanges; }

 private:
  engine::Task<void> CheckSavedWorks();
  engine::Task<void> WriterLoop();
  void MarkChanged();
  void UpdateEntry(const WorkData& work, bool updateDate);
  WorkDataPtr Cached(const std::string& key) const;
  static void DeleteRecordFile(const std::string& stem);

  std::string m_indexPath;
  core::OrderedMap<std::string, WorkDataPtr> m_cachedWorks;
  bool m_isNeedSave = false;
  bool m_lastWriteSucceeded = true;
  std::uint64_t m_changes = 0;  // counts MarkChanged calls
  std::uint64_t m_writtenChanges = 0;
  engine::Subscription m_imagesUpdated;
};

}  // namespace works
