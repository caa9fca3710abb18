#pragma once
// Serialization::Serializer: record files, each one MS-NRBF message holding
// one object graph (see record.h for the record classes).
//
// Every save goes to the target path plus ".tmp", is synced to disk, and
// then replaces the target in one rename, so a kill or a full disk leaves
// the old record whole; a write that fails removes its partial ".tmp".
// The synchronous operations run on the calling thread. The asynchronous ones
// start on the main thread and resume there: the file work runs on the pool,
// the rename on the main thread, two saves of one file never overlap, and a
// load of a file waits while that file is being saved.
//
// A record saved asynchronously is serialised on the main thread when the
// save starts, and only those bytes go to the pool; the caller may go on
// changing the live object at once.
//
// Every failure is logged and gives false or null; nothing throws. A request
// that waited for a busy file gives up when the app controller is gone
// (CoreHooks::appControllerExists); a failed replacement of a file by its
// temporary file also goes to the crash reporter.

#include <cstdint>
#include <functional>
#include <istream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/serialization/record.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"

namespace Serialization {

class Serializer {
 public:
  // ---- synchronous: any thread ----

  template <class T>
  static bool SaveToFile(const std::string& fileName, const T& object) {
    std::vector<std::uint8_t> bytes;
    if (!Snapshot(fileName, object, bytes)) return false;
    return WriteTemporary(fileName, bytes, false) && ReplaceWithTemporary(fileName);
  }
  template <class T>
  static bool SaveToFile(const std::string& fileName, const std::shared_ptr<T>& object) {
    if (!object) {
      LogSaveError(fileName, "no object to save");
      return false;
    }
    return SaveToFile(fileName, *object);
  }

  // The root object, or null (logged) for a missing or unreadable file, a
  // malformed record, or a root of another class.
  //
  // When the file is missing or unreadable and a complete temporary file of
  // it is left (a save killed between its sync and its rename), the record
  // of the temporary file is taken; a torn temporary file is ignored.
  template <class T>
  static std::shared_ptr<T> LoadFromFile(const std::string& fileName) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::shared_ptr<T> root;
    const bool read = ReadFile(fileName, bytes, error);
    if (read) root = Load<T>(bytes, fileName);
    if (root) return root;
    const std::string temporary = fileName + TemporarySuffix();
    std::string temporaryError;
    if (ReadFile(temporary, bytes, temporaryError)) {
      root = LoadQuietly<T>(bytes);
      if (root) {
        LogTemporaryTaken(fileName);
        return root;
      }
    }
    if (!read) LogLoadError(fileName, error);
    return nullptr;
  }
  template <class T>
  static std::shared_ptr<T> LoadFromBytes(std::span<const std::uint8_t> bytes) {
    return Load<T>(bytes, "");
  }
  // Reads from the start of a seekable stream, wherever it stands; the stream
  // stays open.
  template <class T>
  static std::shared_ptr<T> LoadFromStream(std::istream& stream) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadStream(stream, bytes, error)) {
      LogLoadError("", error);
      return nullptr;
    }
    return Load<T>(bytes, "");
  }

  // Makes an existing file writable by its owner; a failure is logged.
  static void SetNormalAttributesForFile(const std::string& fileName);

  // ---- asynchronous: start on the main thread ----

  template <class T>
  static engine::Task<bool> SaveToFileAsync(std::string fileName, std::shared_ptr<T> object) {
    if (fileName.empty() || !object) co_return false;
    if (IsSaving(fileName)) {
      while (IsSaving(fileName)) co_await engine::NextFrame();
      if (!AppControllerExists()) co_return false;
    }
    BusyFile busy(fileName);
    std::vector<std::uint8_t> bytes;
    if (!Snapshot(fileName, *object, bytes)) co_return false;
    auto write = [fileName, bytes = std::move(bytes)] { return WriteTemporary(fileName, bytes, true); };
    const bool written = co_await engine::RunOnPool(std::move(write));
    if (!written) co_return false;
    co_return ReplaceWithTemporary(fileName);
  }

  template <class T>
  static engine::Task<std::shared_ptr<T>> LoadFromFileAsync(std::string fileName) {
    if (IsSaving(fileName)) {
      while (IsSaving(fileName)) co_await engine::NextFrame();
      co_await engine::NextFrame();
      if (!AppControllerExists()) co_return nullptr;
    }
    auto load = [fileName] { return LoadFromFile<T>(fileName); };
    std::shared_ptr<T> result = co_await engine::RunOnPool(std::move(load));
    co_return result;
  }

  template <class T>
  static engine::Task<std::shared_ptr<T>> LoadFromBytesAsync(std::vector<std::uint8_t> bytes) {
    auto load = [bytes = std::move(bytes)] { return LoadFromBytes<T>(bytes); };
    std::shared_ptr<T> result = co_await engine::RunOnPool(std::move(load));
    co_return result;
  }

  // The stream is read on the pool: leave it alone until the task completes.
  template <class T>
  static engine::Task<std::shared_ptr<T>> LoadFromStreamAsync(std::shared_ptr<std::istream> stream) {
    if (!stream) co_return nullptr;
    auto load = [stream] { return LoadFromStream<T>(*stream); };
    std::shared_ptr<T> result = co_await engine::RunOnPool(std::move(load));
    co_return result;
  }

  // ---- the rest ----

  // True while an asynchronous save of exactly this name is in progress
  // (the busy list). Main thread only.
  static bool IsSaving(const std::string& fileName);

  static const char* TemporarySuffix() { return ".tmp"; }

  // Serialises an object for a save; false (logged as a save error) when that fails.
  template <class T>
  static bool Snapshot(const std::string& fileName, const T& object, std::vector<std::uint8_t>& bytes) {
    try {
      bytes = Serialize(object);
      return true;
    } catch (const std::exception& e) {
      LogSaveError(fileName, e.what());
      return false;
    }
  }

 private:
  class BusyFile {
   public:
    explicit BusyFile(std::string fileName);
    ~BusyFile();
    BusyFile(const BusyFile&) = delete;
    BusyFile& operator=(const BusyFile&) = delete;

   private:
    std::string m_fileName;
  };

  template <class T>
  static std::shared_ptr<T> Load(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    try {
      ReadStats stats;
      auto root = Deserialize<T>(bytes, nrbf::ReadLimits{}, &stats);
      if (stats.end < bytes.size()) LogTrailingBytes(fileName, bytes.size() - stats.end);
      return root;
    } catch (const std::exception& e) {
      LogLoadError(fileName, e.what());
      return nullptr;
    }
  }

  // The root, or null without a log line (a torn temporary file).
  template <class T>
  static std::shared_ptr<T> LoadQuietly(std::span<const std::uint8_t> bytes) {
    try {
      ReadStats stats;
      auto root = Deserialize<T>(bytes, nrbf::ReadLimits{}, &stats);
      if (stats.end != bytes.size()) return nullptr;
      return root;
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  // Writes and syncs the temporary file of `fileName`; a failed write removes
  // it. Its error names the temporary file or, for a synchronous save, the target.
  static bool WriteTemporary(const std::string& fileName, std::span<const std::uint8_t> bytes, bool logTemporary);
  static bool WriteFile(const std::string& fileName, std::span<const std::uint8_t> bytes, const std::string& logName);
  static bool ReadFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::string& error);
  static bool ReadStream(std::istream& stream, std::vector<std::uint8_t>& bytes, std::string& error);
  static bool ReplaceWithTemporary(const std::string& fileName);
  static bool AppControllerExists();
  static void LogSaveError(const std::string& fileName, const std::string& message);
  static void LogLoadError(const std::string& fileName, const std::string& message);
  static void LogTrailingBytes(const std::string& fileName, std::size_t count);
  static void LogTemporaryTaken(const std::string& fileName);
};

}  // namespace Serialization
