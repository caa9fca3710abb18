/*
 * Routes calls by member name to handlers kept in three maps, one per call kind, and checks the
 * arguments those handlers read. The Add methods fill the maps and Invoke looks a member up, wraps
 * the call's arguments in an Args view and runs the handler. The Args readers go through At, so a
 * missing argument or one of the wrong kind ends in a CallError. The number of arguments is
 * checked by the handler, not by Invoke.
 */
#include "native/module.h"

#include "engine/log.h"

namespace native {

const Value& Args::At(std::size_t i, ValueType type) const {
  // Positions count from 0 in code but from 1 in messages: i = 0 reports "argument 1 is missing".
  if (i >= m_values.size())
    throw CallError("argument " + std::to_string(i + 1) + " is missing");
  const Value& v = m_values[i];
  if (TypeOf(v) != type)
    throw CallError("argument " + std::to_string(i + 1) + " is " + TypeName(TypeOf(v)) + ", not " + TypeName(type));
  return v;
}

std::string Args::Text(std::size_t i) const {
  // The bounds test lets a missing argument fall through to At, which throws; only a null that was
  // really passed reads as empty.
  if (i < m_values.size() && TypeOf(m_values[i]) == ValueType::Null) return {};
  return std::get<std::string>(At(i, ValueType::Text));
}

bool Args::Bool(std::size_t i) const { return std::get<bool>(At(i, ValueType::Bool)); }
std::int32_t Args::Int(std::size_t i) const { return std::get<std::int32_t>(At(i, ValueType::Int)); }

std::int64_t Args::Long(std::size_t i) const {
  // Only Int is widened here; other kinds go on to At, so the error message asks for Long.
  if (i < m_values.size() && TypeOf(m_values[i]) == ValueType::Int) return std::get<std::int32_t>(m_values[i]);
  return std::get<std::int64_t>(At(i, ValueType::Long));
}

float Args::Float(std::size_t i) const { return std::get<float>(At(i, ValueType::Float)); }
// The reference points into the call's own argument vector, so copy the bytes if they must outlive
// the call.
const Bytes& Args::Data(std::size_t i) const { return std::get<Bytes>(At(i, ValueType::Bytes)); }
const Texts& Args::TextList(std::size_t i) const { return std::get<Texts>(At(i, ValueType::Texts)); }

void Args::Expect(std::size_t min, std::size_t max) const {
  if (m_values.size() >= min && m_values.size() <= max) return;
  // Expect(1, 3) with four arguments gives "takes 1 to 3 arguments, not 4"; Expect(2) says just
  // "takes 2".
  const std::string wanted = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
  throw CallError("takes " + wanted + " arguments, not " + std::to_string(m_values.size()));
}

std::optional<Value> Module::Invoke(const Call& call) const {
  // The kind's numeric value is the array index, so CallKind must stay within 0 to 2.
  const auto& members = m_members[static_cast<int>(call.kind)];
  const auto it = members.find(call.member);
  // Nothing means "no such member", which differs from a handler that ran and returned an empty
  // Value.
  if (it == members.end()) return std::nullopt;
  return it->second(Args(call.args));
}

void Module::AddStatic(std::string name, Method method) {
  m_members[static_cast<int>(CallKind::Static)][std::move(name)] = std::move(method);
}

void Module::AddInstance(std::string name, Method method) {
  m_members[static_cast<int>(CallKind::Instance)][std::move(name)] = std::move(method);
}

void Module::AddField(std::string name, std::function<Value()> read) {
  // `read` runs at each access, so a field can change between calls, while AddAnswer hands out
  // copies of one stored value.
  m_members[static_cast<int>(CallKind::Field)][std::move(name)] = [read = std::move(read)](const Args& args) {
    args.Expect(0);
    return read();
  };
}

void Module::AddAnswer(std::string name, Value answer) {
  AddStatic(std::move(name), [answer = std::move(answer)](const Args& args) {
    args.Expect(0);
    return answer;
  });
}

void Module::AddLogged(CallKind kind, std::string name, std::size_t count, std::string note, Level level) {
  // The name is copied rather than moved because the handler needs it again for its log line.
  m_members[static_cast<int>(kind)][name] = [this, kind, name, count, note = std::move(note), level](const Args& args) {
    args.Expect(count);
    const std::string line = Describe(Call{kind, m_className, name, args.All()}) + ": " + note;
    if (level == Level::Warning)
      engine::Log::Warning(line);
    else
      engine::Log::Info(line);
    return Value();
  };
}

}  // namespace native
