#pragma once
// A desktop stand-in for one device-side class: its static methods, the
// activity's methods (for the activity's class) and static fields, by name.
// Several modules may serve one class; the host asks each in turn.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/host.h"

namespace native {

// The arguments of one call, read by position and kind. A missing argument
// or one of another kind throws CallError.
class Args {
 public:
  explicit Args(const std::vector<Value>& values) : m_values(values) {}
  std::size_t size() const { return m_values.size(); }
  const std::vector<Value>& All() const { return m_values; }

  // A null text reads as "".
  std::string Text(std::size_t i) const;
  bool Bool(std::size_t i) const;
  std::int32_t Int(std::size_t i) const;
  // An int widens.
  std::int64_t Long(std::size_t i) const;
  float Float(std::size_t i) const;
  const Bytes& Data(std::size_t i) const;
  const Texts& TextList(std::size_t i) const;
  // Throws unless there are `min` to `max` arguments.
  void Expect(std::size_t min, std::size_t max) const;
  void Expect(std::size_t count) const { Expect(count, count); }
  // The argument, which must be of that kind.
  const Value& At(std::size_t i, ValueType type) const;

 private:
  const std::vector<Value>& m_values;
};

class Module {
 public:
  using Method = std::function<Value(const Args&)>;

  explicit Module(std::string_view className) : m_className(className) {}
  virtual ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& ClassName() const { return m_className; }
  // The member's answer; nothing when this module has no such member.
  std::optional<Value> Invoke(const Call& call) const;

 protected:
  void AddStatic(std::string name, Method method);
  void AddInstance(std::string name, Method method);
  void AddField(std::string name, std::function<Value()> read);
  // A static method of no arguments that always answers `answer`.
  void AddAnswer(std::string name, Value answer);
  // A method of `count` arguments that only logs the call with `note`; as a
  // warning when the desktop cannot do what it asks.
  enum class Level { Info, Warning };
  void AddLogged(CallKind kind, std::string name, std::size_t count, std::string note, Level level = Level::Info);

 private:
  std::string m_className;
  std::map<std::string, Method, std::less<>> m_members[3];  // by CallKind
};

}  // namespace native
