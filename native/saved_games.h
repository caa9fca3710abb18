#pragma once
// SavedGames: the saved-games service of the player's cloud account, played
// by a folder. Every data folder whose host names the same cloud folder is a
// device of the same player. A saved game is the file of its name there,
// always replaced whole through a temporary file and a rename, so a reader
// never sees half of one.
//
// Static methods (answers go to the object and method named in the call,
// as SendMessage in a later frame, on the main thread):
//   isSignedIn() -> bool
//   signIn(object, method)                 answers "1" or "0", once
//   signOut()
//   open(name, object, method) -> ticket   creates a missing saved game
//   takeLength(ticket) -> long             once, after a successful open:
//                                          the bytes the saved game held
//                                          (0: created by the open or never
//                                          committed); -1 for an unknown ticket
//   read(name, object, method) -> ticket   the bytes: takeData(ticket)
//   takeData(ticket) -> bytes              once; empty for an unknown ticket
//   commit(name, bytes, object, method) -> ticket
//   remove(name)                           no answer
// A request's answer is "<ticket>;<status>;<name>", status 0 for success.
// A name that is not a plain file name fails the call at once.
//
// Faults, for tests (SetRule) and by hand ("savedgames.json" in the data
// folder, read at each request: {"offline": true, "open": "fail",
// "read": "zero", "commit": "never", "signIn": {"late": 5}}): offline fails
// every sign-in and request; a rule fails, answers zero bytes (reads), never
// answers, or answers that many seconds of game time later (the work itself
// is done when the answer goes). Rules set in code come first.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "native/module.h"

namespace native {

class SavedGamesModule : public Module {
 public:
  enum class Op { SignIn, Open, Read, Commit };
  enum class Fault { None, Fail, ZeroBytes, Never, Late };
  struct Rule {
    Fault fault = Fault::None;
    double lateSeconds = 0;
    int times = -1;  // requests it applies to; below 0: every one
  };
  // Statuses of an answer.
  static constexpr int kSuccess = 0;
  static constexpr int kNetworkError = 1;
  static constexpr int kInternalError = 2;

  // `cloudDir` is the account; the signed-in mark and "savedgames.json" live
  // in `dataDir`.
  SavedGamesModule(std::filesystem::path cloudDir, std::filesystem::path dataDir);
  ~SavedGamesModule() override;

  void SetOffline(bool offline);
  void SetRule(Op op, Rule rule);
  void ClearRules();
  const std::filesystem::path& CloudDir() const;
  // The saved game's file in the cloud folder.
  std::filesystem::path SavedGamePath(std::string_view name) const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace native
