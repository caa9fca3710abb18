/*
 * Plays a saved-games service on plain files. A request handler asks State::Decide which fault
 * applies, packs its file work into a closure and gives both to Deliver, which answers now, later
 * or not at all. Open, read and commit also take a ticket; results of the first two wait under it
 * until takeLength or takeData collects them. The fault is settled when the request is made, but
 * the files are touched only when the work runs. Handlers share the State by shared_ptr, so a
 * delayed answer can outlive the module.
 */
#include "native/saved_games.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <sstream>
#include <system_error>

#include "engine/file_names.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "native/class_names.h"
#include "native/detail/files.h"

namespace native {

namespace fs = std::filesystem;

namespace {

// Indexed by the value of Op, so the order must match that enum; the words are also the keys of
// the faults file.
constexpr const char* kOpNames[] = {"signIn", "open", "read", "commit"};
// Only the existence of this file counts as being signed in; its content is not read.
constexpr const char* kSignedInMark = "savedgames-signed-in";
constexpr const char* kFaultsFile = "savedgames.json";

// A rule from the file keeps the default `times` of -1, so it is not used up: {"late": 5} delays
// matching requests for as long as it stands there. Unknown values are logged and count as no
// fault.
SavedGamesModule::Rule RuleFromJson(const nlohmann::json& j, const std::string& where) {
  using Fault = SavedGamesModule::Fault;
  if (j.is_string()) {
    const auto s = j.get<std::string>();
    if (s == "fail") return {Fault::Fail};
    if (s == "zero") return {Fault::ZeroBytes};
    if (s == "never") return {Fault::Never};
    if (s == "none") return {};
  } else if (j.is_object() && j.contains("late") && j["late"].is_number()) {
    return {Fault::Late, j["late"].get<double>()};
  }
  engine::Log::Error("SavedGames: " + where + " is none of \"fail\", \"zero\", \"never\", \"none\" or {\"late\": s}");
  return {};
}

}  // namespace

// The mutex guards the offline flag, the rules, the ticket counter and both result maps. The two
// folders are set by the constructor before a handler exists and are only read afterwards.
struct SavedGamesModule::State {
  fs::path cloudDir, dataDir;
  std::mutex mutex;
  bool offline = false;
  std::map<Op, Rule> rules;
  std::int32_t lastTicket = 0;
  std::map<std::int32_t, Bytes> data;
  std::map<std::int32_t, std::int64_t> lengths;  // of the saved games that opens found

  struct Decision {
    bool offline = false;
    Rule rule;
  };

  // Code rules first, then the file's; a counted code rule is used up.
  Decision Decide(Op op) {
    Decision d;
    {
      // The lock ends before the faults file is read, so disk access does not hold up other
      // threads.
      std::lock_guard lock(mutex);
      d.offline = offline;
      auto it = rules.find(op);
      if (it != rules.end()) {
        // Copied before the count-down, because erasing the entry would invalidate it.
        d.rule = it->second;
        // With times = 2 the first request leaves 1 and the second reaches 0 and erases the rule,
        // yet still gets its fault. A negative count is not touched.
        if (it->second.times > 0 && --it->second.times == 0) rules.erase(it);
      }
    }
    const auto json = FaultsFile();
    if (!json) return d;
    // The file can switch offline on but cannot lift an offline set in code.
    if (OfflineIn(*json)) d.offline = true;
    const char* name = kOpNames[static_cast<int>(op)];
    // The file has its say only if code supplied no fault for this request, so it takes over again
    // once a counted rule is used up.
    if (d.rule.fault == Fault::None && json->contains(name))
      d.rule = RuleFromJson((*json)[name], (dataDir / kFaultsFile).string() + ": " + name);
    return d;
  }

  // Only a real JSON true counts; the string "true" leaves the service online.
  static bool OfflineIn(const nlohmann::json& json) {
    const auto it = json.find("offline");
    return it != json.end() && it->is_boolean() && it->get<bool>();
  }

  // The faults file's object; none when there is no file (or, logged, no object).
  std::optional<nlohmann::json> FaultsFile() const {
    std::error_code ec;
    const fs::path file = dataDir / kFaultsFile;
    if (!fs::exists(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
      engine::Log::Error("SavedGames: " + file.string() + " is no JSON object");
      return std::nullopt;
    }
    return json;
  }

  // Offline by code or by the file; uses up no rule.
  bool Offline() {
    {
      std::lock_guard lock(mutex);
      // An offline set in code settles it without opening the file.
      if (offline) return true;
    }
    const auto json = FaultsFile();
    return json && OfflineIn(*json);
  }

  std::int32_t NextTicket() {
    std::lock_guard lock(mutex);
    // Incremented before it is returned, so the first ticket is 1. Open, read and commit share the
    // counter, so their tickets do not collide.
    return ++lastTicket;
  }

  // Joins the name as it stands; the handlers pass it through CheckedName first.
  fs::path PathOf(std::string_view name) const { return cloudDir / std::string(name); }

  bool SignedIn() const {
    std::error_code ec;
    return fs::exists(dataDir / kSignedInMark, ec);
  }
};

namespace {

using StatePtr = std::shared_ptr<SavedGamesModule::State>;

// Handlers call this before taking a ticket, so a bad name fails the call itself and produces no
// answer message.
std::string CheckedName(const std::string& name) {
  if (!engine::IsPlainFileName(name)) throw CallError("SavedGames: \"" + name + "\" is no plain saved-game name");
  return name;
}

// The parameters are taken by value because the coroutine goes on after Deliver has returned, when
// references to its arguments could dangle.
engine::Task<void> AnswerLater(double seconds, std::function<std::string()> work, std::string object,
                               std::string method) {
  co_await engine::Seconds(seconds);
  // Runs after the wait, so a late read sees the file as it is then, and a late commit writes only
  // then.
  const std::string text = work();
  engine::SendMessage(object, method, text);
}

// Runs `work` and delivers its answer text as the rule says.
void Deliver(const SavedGamesModule::Rule& rule, std::function<std::string()> work, const std::string& object,
             const std::string& method) {
  using Fault = SavedGamesModule::Fault;
  // The work is skipped along with the answer: a commit under this rule writes nothing and a
  // sign-in leaves no mark.
  if (rule.fault == Fault::Never) {
    engine::Log::Info("SavedGames: " + method + " is never answered");
    return;
  }
  // The delayed path is taken only on the main thread; elsewhere a Late rule falls through to the
  // post below, without the wait.
  if (rule.fault == Fault::Late && engine::IsMainThread()) {
    engine::Forget(AnswerLater(rule.lateSeconds, std::move(work), object, method));
    return;
  }
  // The work runs right here on the calling thread. Fail and ZeroBytes also come this way, as
  // their effect is already built into the closure.
  PostAnswer(object, method, work());
}

// Ticket 3, success and the name "slot" give "3;0;slot".
std::string Answer(std::int32_t ticket, int status, const std::string& name) {
  return std::to_string(ticket) + ";" + std::to_string(status) + ";" + name;
}

}  // namespace

SavedGamesModule::SavedGamesModule(fs::path cloudDir, fs::path dataDir)
    : Module(classes::kSavedGames), m_state(std::make_shared<State>()) {
  m_state->cloudDir = std::move(cloudDir);
  m_state->dataDir = std::move(dataDir);
  std::error_code ec;
  fs::create_directories(m_state->cloudDir, ec);
  if (ec) engine::Log::Error("SavedGames: cannot make the cloud folder " + m_state->cloudDir.string() + ": " + ec.message());
  // Handlers capture this copy instead of `this`, which keeps the State alive for closures still
  // waiting when the module is destroyed.
  StatePtr state = m_state;

  AddStatic("isSignedIn", [state](const Args& a) {
    a.Expect(0);
    return Value(state->SignedIn());
  });

  AddStatic("signIn", [state](const Args& a) {
    a.Expect(2);
    const auto d = state->Decide(Op::SignIn);
    // Only offline or Fail refuses a sign-in; ZeroBytes has no effect on it.
    const bool ok = !d.offline && d.rule.fault != Fault::Fail;
    auto work = [state, ok]() -> std::string {
      if (!ok) return "0";
      std::error_code ec;
      fs::create_directories(state->dataDir, ec);
      // The mark is written as part of the work, so under a Late rule isSignedIn does not turn
      // true ahead of the answer.
      std::ofstream(state->dataDir / kSignedInMark) << "1\n";
      return "1";
    };
    Deliver(d.rule, work, a.Text(0), a.Text(1));
    return Value();
  });

  AddStatic("signOut", [state](const Args& a) {
    a.Expect(0);
    std::error_code ec;
    fs::remove(state->dataDir / kSignedInMark, ec);
    return Value();
  });

  AddStatic("open", [state](const Args& a) {
    a.Expect(3);
    const std::string name = CheckedName(a.Text(0));
    const auto ticket = state->NextTicket();
    const auto d = state->Decide(Op::Open);
    const bool fail = d.offline || d.rule.fault == Fault::Fail;
    auto work = [state, name, ticket, fail]() -> std::string {
      if (fail) return Answer(ticket, kNetworkError, name);
      std::error_code ec;
      // Stays 0 for a saved game that this open creates.
      std::int64_t length = 0;
      if (fs::exists(state->PathOf(name), ec)) {
        const auto size = fs::file_size(state->PathOf(name), ec);
        if (ec) {
          engine::Log::Error("SavedGames: cannot read the size of " + name + ": " + ec.message());
          return Answer(ticket, kInternalError, name);
        }
        length = static_cast<std::int64_t>(size);
      } else {
        try {
          // Creates an empty file so that a later read finds one; read answers an internal error
          // for a missing file.
          detail::WriteWhole(state->PathOf(name), "");
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("SavedGames: ") + e.what());
          return Answer(ticket, kInternalError, name);
        }
      }
      std::lock_guard lock(state->mutex);
      // Recorded before the answer text is returned, so the length is ready when the caller hears
      // of success. Failed opens leave no entry.
      state->lengths[ticket] = length;
      return Answer(ticket, kSuccess, name);
    };
    Deliver(d.rule, work, a.Text(1), a.Text(2));
    // The caller gets the ticket from the call itself and can match it with the number at the
    // start of the answer.
    return Value(ticket);
  });

  AddStatic("read", [state](const Args& a) {
    a.Expect(3);
    const std::string name = CheckedName(a.Text(0));
    const auto ticket = state->NextTicket();
    const auto d = state->Decide(Op::Read);
    const bool fail = d.offline || d.rule.fault == Fault::Fail;
    const bool zero = d.rule.fault == Fault::ZeroBytes;
    auto work = [state, name, ticket, fail, zero]() -> std::string {
      if (fail) return Answer(ticket, kNetworkError, name);
      Bytes bytes;
      // Under ZeroBytes the file is not opened, so even a missing saved game is answered as a
      // success with empty data.
      if (!zero) {
        std::ifstream in(state->PathOf(name), std::ios::binary);
        if (!in) return Answer(ticket, kInternalError, name);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      // Locked only after the file has been read, to keep the shared maps free during disk access.
      std::lock_guard lock(state->mutex);
      state->data[ticket] = std::move(bytes);
      return Answer(ticket, kSuccess, name);
    };
    Deliver(d.rule, work, a.Text(1), a.Text(2));
    return Value(ticket);
  });

  AddStatic("takeData", [state](const Args& a) {
    a.Expect(1);
    std::lock_guard lock(state->mutex);
    auto it = state->data.find(a.Int(0));
    if (it == state->data.end()) return Value(Bytes());
    // The bytes are moved out before the entry is erased, so a second call with the same ticket
    // gets an empty result.
    Value bytes(std::move(it->second));
    state->data.erase(it);
    return bytes;
  });

  AddStatic("takeLength", [state](const Args& a) {
    a.Expect(1);
    std::lock_guard lock(state->mutex);
    auto it = state->lengths.find(a.Int(0));
    // -1 keeps an unknown or already collected ticket apart from a saved game that held 0 bytes.
    if (it == state->lengths.end()) return Value(std::int64_t{-1});
    const std::int64_t length = it->second;
    state->lengths.erase(it);
    return Value(length);
  });

  AddStatic("commit", [state](const Args& a) {
    a.Expect(4);
    const std::string name = CheckedName(a.Text(0));
    const auto ticket = state->NextTicket();
    const auto d = state->Decide(Op::Commit);
    const bool fail = d.offline || d.rule.fault == Fault::Fail;
    const Bytes& bytes = a.Data(1);
    // The bytes are copied into the closure because `bytes` refers to the call's arguments, which
    // a late commit may outlive.
    auto work = [state, name, ticket, fail, content = std::string(bytes.begin(), bytes.end())]() -> std::string {
      if (fail) return Answer(ticket, kNetworkError, name);
      try {
        detail::WriteWhole(state->PathOf(name), content);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("SavedGames: ") + e.what());
        return Answer(ticket, kInternalError, name);
      }
      return Answer(ticket, kSuccess, name);
    };
    Deliver(d.rule, work, a.Text(2), a.Text(3));
    return Value(ticket);
  });

  AddStatic("remove", [state](const Args& a) {
    a.Expect(1);
    const std::string name = CheckedName(a.Text(0));
    // Asks Offline rather than Decide: removal has no Op of its own and must not use up a counted
    // rule.
    if (state->Offline()) {
      engine::Log::Warning("SavedGames: offline; " + name + " is not deleted");
      return Value();
    }
    std::error_code ec;
    fs::remove(state->PathOf(name), ec);
    // A file that was not there is no error to fs::remove, so deleting twice is silent.
    if (ec) engine::Log::Error("SavedGames: cannot delete " + name + ": " + ec.message());
    return Value();
  });
}

SavedGamesModule::~SavedGamesModule() = default;

void SavedGamesModule::SetOffline(bool offline) {
  std::lock_guard lock(m_state->mutex);
  // Affects later requests only; a delayed one already carries its decision.
  m_state->offline = offline;
}

void SavedGamesModule::SetRule(Op op, Rule rule) {
  std::lock_guard lock(m_state->mutex);
  // A count of 0 must not be stored: Decide counts down only from values above 0, so it would
  // apply without end.
  if (rule.fault == Fault::None || rule.times == 0)
    m_state->rules.erase(op);
  else
    m_state->rules[op] = rule;
}

void SavedGamesModule::ClearRules() {
  std::lock_guard lock(m_state->mutex);
  // The offline flag is separate and stays as it was.
  m_state->rules.clear();
}

// Read without the lock, since the path does not change after construction.
const fs::path& SavedGamesModule::CloudDir() const { return m_state->cloudDir; }

fs::path SavedGamesModule::SavedGamePath(std::string_view name) const { return m_state->PathOf(name); }

}  // namespace native
