/*
 * Records support requests as one JSON object per line in an append-only file, and answers the
 * unread count from a second file. The two Show calls go through Append, and Requests reads their
 * records back under the same lock. The unread count is posted to the object and method named in
 * the call.
 */
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "native/desktop_modules.h"
#include "native/detail/files.h"

namespace native {

SupportDeskModule::SupportDeskModule(std::filesystem::path dataDir)
    : Module(classes::kZendeskWrapper), m_dataDir(std::move(dataDir)) {
  AddStatic("ShowZendeskSupport", [this](const Args& a) {
    a.Expect(0);
    Append({"ShowZendeskSupport", {}});
    return Value();
  });
  AddStatic("ShowZendeskTicket", [this](const Args& a) {
    a.Expect(1);
    // A null id reads as empty text and is refused as well.
    if (a.Text(0).empty()) throw CallError("a ticket needs an id");
    Append({"ShowZendeskTicket", a.Text(0)});
    return Value();
  });
  AddStatic("RequestZendeskUpdate", [this](const Args& a) {
    a.Expect(2);
    if (a.Text(0).empty() || a.Text(1).empty()) throw CallError("the unread count needs an object and a method");
    PostAnswer(a.Text(0), a.Text(1), UnreadAnswer());
    return Value();
  });
}

void SupportDeskModule::Append(const Request& request) {
  nlohmann::ordered_json line;
  line["time"] = detail::UtcIso(std::chrono::system_clock::now());
  line["call"] = request.call;
  // The key is left out when there is no ticket; Requests turns its absence back into an empty
  // text.
  if (!request.ticket.empty()) line["ticket"] = request.ticket;
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  // The error code is not looked at, because a missing folder makes the open fail and the stream
  // check below reports it.
  std::filesystem::create_directories(Folder(), ec);
  std::ofstream out(RequestsFile(), std::ios::binary | std::ios::app);
  out << line.dump() << '\n';
  // Flushed before the check, since a buffered write might otherwise fail only when the stream
  // closes, unnoticed.
  out.flush();
  if (!out) throw CallError("cannot append to " + RequestsFile().string());
  engine::Log::Info("ZendeskWrapper: " + request.call + (request.ticket.empty() ? "" : " " + request.ticket));
}

std::vector<SupportDeskModule::Request> SupportDeskModule::Requests() const {
  std::vector<Request> out;
  std::lock_guard lock(m_mutex);
  std::ifstream in(RequestsFile(), std::ios::binary);
  for (std::string text; std::getline(in, text);) {
    const auto line = nlohmann::json::parse(text, nullptr, false);
    // Lines are parsed one by one, so a damaged line is skipped without losing those after it.
    if (!line.is_object() || !line.contains("call") || !line["call"].is_string()) continue;
    out.push_back({line["call"].get<std::string>(), line.value("ticket", "")});
  }
  return out;
}

std::string SupportDeskModule::UnreadAnswer() const {
  std::error_code ec;
  // No file is the ordinary case and gives "0" without a log entry, unlike a file without a usable
  // count.
  if (!std::filesystem::exists(UnreadFile(), ec)) return "0";
  std::ifstream in(UnreadFile(), std::ios::binary);
  const auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_object() && j.contains("unread")) {
    const auto& unread = j["unread"];
    // {"unread": 3} answers "3"; a string value is passed on as it stands.
    if (unread.is_number_integer()) return std::to_string(unread.get<std::int64_t>());
    if (unread.is_string()) return unread.get<std::string>();
  }
  engine::Log::Error("ZendeskWrapper: " + UnreadFile().string() + " holds no unread count; answering 0");
  return "0";
}

}  // namespace native
