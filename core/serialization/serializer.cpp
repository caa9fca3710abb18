/*
 * Writes, reads and swaps record files for the save and load templates of the header. A save
 * passes through WriteTemporary, which hands the bytes to WriteFile, and then
 * ReplaceWithTemporary, in that order, because the rename must only publish bytes that are already
 * synced. A load uses ReadFile or ReadStream, which return an error text instead of logging it, so
 * the caller decides what gets reported. BusyFile and IsSaving share one list of names, which
 * keeps asynchronous work on one file in sequence.
 */
#include "core/serialization/serializer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/core_hooks.h"
#include "engine/slots.h"

namespace Serialization {
namespace {

// The busy list: names whose asynchronous save is in progress. Main thread only.
std::vector<std::string>& SavingFiles() {
  // The type is local to this function, so no other code can name the slot; the list is reached
  // through SavingFiles alone.
  struct Slot {
    std::vector<std::string> m_savingFiles;
  };
  return engine::World().Get<Slot>().m_savingFiles;
}

std::string ErrorText(int error) { return std::system_category().message(error); }

// Owns one descriptor and closes it on every return path; copying is disabled because two owners
// would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    // A negative value means that open failed or that Close already ran.
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return m_fd; }
  // Closes now; false with errno set when closing fails.
  bool Close() {
    // The number is forgotten before closing, so the destructor cannot close it again after
    // another thread may have been given the same number.
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_fd;
};

}  // namespace

void Serializer::SetNormalAttributesForFile(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) {
    // A missing file is normal here: WriteTemporary calls this before the temporary file exists.
    if (errno != ENOENT && errno != ENOTDIR)
      core::DDebug::LogError("Cannot read the attributes of " + fileName + ": " + ErrorText(errno));
    return;
  }
  if ((st.st_mode & S_IWUSR) != 0) return;
  // The other permission bits are kept and the file type bits masked off: 0444 becomes 0644.
  if (::chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
    core::DDebug::LogError("Cannot make " + fileName + " writable: " + ErrorText(errno));
}

bool Serializer::WriteFile(const std::string& fileName, std::span<const std::uint8_t> bytes,
                           const std::string& logName) {
  // The whole record is in memory already; the file gets it in one piece and
  // loses whatever it held before, however long.
  Fd fd(::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.Get() < 0) {
    LogSaveError(logName, ErrorText(errno));
    return false;
  }
  std::size_t done = 0;
  // write may accept fewer bytes than asked: if 4096 of 10000 are taken, the next call starts at
  // offset 4096 with 5904 left. An interrupted call is simply repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      LogSaveError(logName, ErrorText(errno));
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // EINVAL is let through, as it means the file does not support syncing, not that data was lost.
  if (::fdatasync(fd.Get()) != 0 && errno != EINVAL) {
    LogSaveError(logName, ErrorText(errno));
    return false;
  }
  // Closed by hand because some file systems report a write error only at close, and the
  // destructor would drop it.
  if (!fd.Close()) {
    LogSaveError(logName, ErrorText(errno));
    return false;
  }
  return true;
}

bool Serializer::WriteTemporary(const std::string& fileName, std::span<const std::uint8_t> bytes,
                                bool logTemporary) {
  const std::string temporary = fileName + TemporarySuffix();
  // A read-only file left at this path would make the open in WriteFile fail.
  SetNormalAttributesForFile(temporary);
  if (WriteFile(temporary, bytes, logTemporary ? temporary : fileName)) return true;
  // These three codes mean there is no partial file to remove: nothing was created, a directory
  // has that name, or a parent of the path is not a directory.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != ENOTDIR)
    core::DDebug::LogError("Cannot remove " + temporary + ": " + ErrorText(errno));
  return false;
}

bool Serializer::ReadFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::string& error) {
  Fd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    error = ErrorText(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    error = ErrorText(errno);
    return false;
  }
  // Opening a directory for reading succeeds, so it has to be turned away here.
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  // A size of exactly 2147483647 bytes is still accepted.
  if (st.st_size > std::numeric_limits<std::int32_t>::max()) {
    error = "the file is larger than 2 GiB";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrorText(errno);
      return false;
    }
    if (n == 0) break;  // shorter than it was a moment ago
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the zero bytes that resize put in for data that never arrived, so they are not parsed
  // as part of the record.
  bytes.resize(done);
  return true;
}

bool Serializer::ReadStream(std::istream& stream, std::vector<std::uint8_t>& bytes, std::string& error) {
  // seekg does nothing while the fail bit is set, which an earlier read to the end may have left
  // behind.
  stream.clear();
  stream.seekg(0, std::ios::beg);
  if (stream.fail()) {
    error = "the stream cannot seek to its start";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  if (stream.bad()) {
    error = "the stream cannot be read";
    return false;
  }
  return true;
}

bool Serializer::ReplaceWithTemporary(const std::string& fileName) {
  const std::string temporary = fileName + TemporarySuffix();
  struct stat st {};
  if (::stat(temporary.c_str(), &st) != 0) {
    core::DDebug::LogError("Error while saving " + fileName + " msg:\nthe temporary file " + temporary +
                           " is missing");
    return false;
  }
  // rename swaps the file in atomically, so a reader opens either the old record or the new one.
  // If it fails, the temporary file stays on disk.
  if (::rename(temporary.c_str(), fileName.c_str()) != 0) {
    const std::string message = "Cannot replace " + fileName + " with " + temporary + ": " + ErrorText(errno);
    core::DDebug::LogError(message);
    core::CrashReporter::RecordException(message);
    return false;
  }
  return true;
}

bool Serializer::IsSaving(const std::string& fileName) {
  const auto& files = SavingFiles();
  return std::find(files.begin(), files.end(), fileName) != files.end();
}

// SaveToFileAsync holds this object across the pool work and the rename, so the name stays listed
// until the save ends, whichever way it ends.
Serializer::BusyFile::BusyFile(std::string fileName) : m_fileName(std::move(fileName)) {
  SavingFiles().push_back(m_fileName);
}

Serializer::BusyFile::~BusyFile() {
  auto& files = SavingFiles();
  // Removes a single entry, matching the single one the constructor added.
  if (auto it = std::find(files.begin(), files.end(), m_fileName); it != files.end()) files.erase(it);
}

bool Serializer::AppControllerExists() { return core::CallHook(&core::CoreHooks::appControllerExists); }

void Serializer::LogSaveError(const std::string& fileName, const std::string& message) {
  core::DDebug::LogError("Error while saving " + fileName + " msg:\n" + message);
}

void Serializer::LogLoadError(const std::string& fileName, const std::string& message) {
  // Loads from bytes or a stream have no file name and pass an empty one.
  if (fileName.empty()) core::DDebug::LogError("Error while loading a record: " + message);
  else core::DDebug::LogError("Error while loading " + fileName + " msg:\n" + message);
}

void Serializer::LogTrailingBytes(const std::string& fileName, std::size_t count) {
  core::DDebug::LogWarning("The record " + (fileName.empty() ? std::string("read") : fileName) + " is followed by " +
                           std::to_string(count) + " bytes that are not part of it");
}

void Serializer::LogTemporaryTaken(const std::string& fileName) {
  core::DDebug::LogWarning("The record " + fileName + " is unreadable or missing; its complete temporary file " +
                           fileName + TemporarySuffix() + " is read instead");
}

}  // namespace Serialization
