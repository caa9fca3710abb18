#include "platform/crash_reporter.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& RecorderMutex() {
  static std::mutex m;
  return m;
}

CrashReporter::Recorder& CurrentRecorder() {
  static CrashReporter::Recorder recorder;
  return recorder;
}

}  // namespace

void CrashReporter::RecordException(std::string_view message) {
  Recorder recorder;
  {
    std::lock_guard lock(RecorderMutex());
    recorder = CurrentRecorder();
  }
  if (recorder) recorder(std::string(message));
}

void CrashReporter::SetRecorder(Recorder recorder) {
  std::lock_guard lock(RecorderMutex());
  CurrentRecorder() = std::move(recorder);
}

}  // namespace platform
