/*
 * Runs calls to the device side and keeps their failures from the caller. Dispatch wraps the
 * host's Invoke, checks the kind of the result and turns a throw or a misfit into a logged error
 * and no value. InstallHost and GetHost share a slot in the App's world; while it is empty,
 * GetHost hands out a NoHost, whose throw takes the same path.
 */
#include "native/host.h"

#include <exception>
#include <mutex>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scheduler.h"
#include "engine/slots.h"

namespace native {

std::string Describe(const Call& call) {
  std::string out = call.kind == CallKind::Instance ? "activity." : call.className + ".";
  out += call.member;
  if (call.kind == CallKind::Field) return out;
  out += '(';
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (i) out += ", ";
    out += Describe(call.args[i]);
  }
  return out + ')';
}

std::optional<Value> Host::Dispatch(const Call& call, std::optional<ValueType> expected) noexcept {
  try {
    Value v = Invoke(call, expected);
    if (!expected) return v;
    const ValueType got = TypeOf(v);
    // Two kinds may differ from the expected one: null for a text and Int for Long. TryCall
    // converts exactly these, so a pair added here needs a branch there, or its std::get throws.
    const bool fits = got == *expected || (*expected == ValueType::Text && got == ValueType::Null) ||
                      (*expected == ValueType::Long && got == ValueType::Int);
    if (fits) return v;
    engine::Log::Error("native: " + Describe(call) + " answered " + TypeName(got) + ", not " +
                       TypeName(*expected));
  } catch (const std::exception& e) {
    engine::Log::Error("native: " + Describe(call) + ": " + e.what());
  } catch (...) {
    engine::Log::Error("native: " + Describe(call) + ": unknown failure");
  }
  return std::nullopt;
}

namespace {

class NoHost final : public Host {
 protected:
  Value Invoke(const Call&, std::optional<ValueType>) override { throw CallError("no device-side host is installed"); }
};

struct HostSlot {
  std::mutex mutex;
  std::shared_ptr<Host> host;
};

}  // namespace

std::shared_ptr<Host> GetHost() {
  HostSlot& slot = engine::World().Get<HostSlot>();
  {
    std::lock_guard lock(slot.mutex);
    // The caller gets its own shared_ptr, so a host replaced during a call lives until that call
    // ends.
    if (slot.host) return slot.host;
  }
  static const auto none = std::make_shared<NoHost>();
  return none;
}

void InstallHost(std::shared_ptr<Host> host) {
  HostSlot& slot = engine::World().Get<HostSlot>();
  std::lock_guard lock(slot.mutex);
  slot.host = std::move(host);
}

void PostAnswer(const std::string& object, const std::string& method, const std::string& text) {
  engine::App* app = engine::App::Current();
  if (!app) {
    engine::Log::Warning("native: no app to answer " + object + "." + method);
    return;
  }
  // Captured by value, as the strings are used after this function has returned.
  app->GetScheduler().Post([object, method, text] { engine::SendMessage(object, method, text); });
}

}  // namespace native
