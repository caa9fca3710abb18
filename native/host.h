#pragma once
// The one way the game calls the device side: a static method of a class
// named like its Android-side class, a method of the current activity, or a
// static field, with typed arguments and a typed result.
//
//   auto host = native::GetHost();
//   bool can = host->CallStatic<bool>("io.halvern.Vibro", "IsVibroAvailable");
//   host->CallStatic("io.halvern.Share", "share", handline, subject, text);
//   host->CallActivity("moveTaskToBack", true);
//   auto id = host->GetStatic<std::string>(native::classes::kMakerWrapper, "androidId");
//
// A call never throws into the game: an unknown class or member, arguments
// the member does not take, a result of another type and a failure of the
// device side are logged as errors and answered with the result type's
// default. TryCall tells a failure apart from a default answer.
//
// Answers that come later (a share's result, a permission, a dialog button)
// reach the game as engine::SendMessage(object, method, text) on the main
// thread, posted so they arrive in a later frame (PostAnswer).
//
// The host in use lives in the App's world: a fresh App starts with none.
// Calls may come from any thread (the crash reporter records from the pool).

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "native/class_names.h"
#include "native/value.h"

namespace native {

enum class CallKind { Static, Instance, Field };

// One call to the device side. Instance calls go to the current activity,
// whose class is classes::kActivity.
struct Call {
  CallKind kind = CallKind::Static;
  std::string className;
  std::string member;
  std::vector<Value> args;

  template <class... A>
  static Call Static(std::string_view className, std::string_view method, A&&... args) {
    return {CallKind::Static, std::string(className), std::string(method), {ToValue(std::forward<A>(args))...}};
  }
  template <class... A>
  static Call OnActivity(std::string_view method, A&&... args) {
    return {CallKind::Instance, std::string(classes::kActivity), std::string(method),
            {ToValue(std::forward<A>(args))...}};
  }
  static Call Field(std::string_view className, std::string_view field) {
    return {CallKind::Field, std::string(className), std::string(field), {}};
  }

  bool operator==(const Call&) const = default;
};

// "io.halvern.Share.share("a", "b")", for logs.
std::string Describe(const Call& call);

// What a call answers: R, or std::monostate for void.
template <class R>
using Returned = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

class Host {
 public:
  virtual ~Host() = default;

  template <class R = void, class... A>
  R CallStatic(std::string_view className, std::string_view method, A&&... args) {
    return OrDefault<R>(TryCall<R>(Call::Static(className, method, std::forward<A>(args)...)));
  }
  template <class R = void, class... A>
  R CallActivity(std::string_view method, A&&... args) {
    return OrDefault<R>(TryCall<R>(Call::OnActivity(method, std::forward<A>(args)...)));
  }
  template <class R>
  R GetStatic(std::string_view className, std::string_view field) {
    return OrDefault<R>(TryCall<R>(Call::Field(className, field)));
  }

  // The result, or nothing when the call failed (logged).
  template <class R = void>
  std::optional<Returned<R>> TryCall(Call call) {
    std::optional<Value> v = Dispatch(call, ResultType<R>());
    if (!v) return std::nullopt;
    if constexpr (std::is_void_v<R>) {
      return std::monostate{};
    } else if constexpr (std::is_same_v<R, std::string>) {
      if (auto* text = std::get_if<std::string>(&*v)) return std::move(*text);
      return std::string();  // a null text
    } else if constexpr (std::is_same_v<R, std::int64_t>) {
      if (auto* i = std::get_if<std::int32_t>(&*v)) return std::int64_t{*i};
      return std::get<std::int64_t>(*v);
    } else {
      return std::get<R>(std::move(*v));
    }
  }

 protected:
  // Runs the call; throws (a CallError or anything else) when it fails.
  // `result` is the kind the caller reads (nothing: void), as a device
  // bridge needs it to pick the method.
  virtual Value Invoke(const Call& call, std::optional<ValueType> result) = 0;

 private:
  template <class R>
  static R OrDefault(std::optional<Returned<R>> r) {
    if constexpr (!std::is_void_v<R>) return r ? std::move(*r) : R{};
  }
  // Invoke, with failures and results of another kind than `expected`
  // (nothing: any) logged and turned into nothing.
  std::optional<Value> Dispatch(const Call& call, std::optional<ValueType> expected) noexcept;
};

// A failing call: unknown class or member, bad arguments, a device-side error.
class CallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host of the current App's world, or a host that knows nothing (every
// call logged as an error) when none is installed.
std::shared_ptr<Host> GetHost();
// Makes `host` the current App's host; null removes it.
void InstallHost(std::shared_ptr<Host> host);

// Queues SendMessage(object, method, text) to the current App's main thread;
// it is delivered in the next frame. Safe from any thread.
void PostAnswer(const std::string& object, const std::string& method, const std::string& text);

}  // namespace native
