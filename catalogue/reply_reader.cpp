#include "catalogue/reply_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace catalogue {
namespace {

namespace od = simdjson::ondemand;

// Deeper replies are refused.
constexpr int kMaxDepth = 512;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("catalogue reply is not JSON: ") + what); }
[[noreturn]] void Fail(simdjson::error_code error) { Fail(simdjson::error_message(error)); }

template <class T>
T Get(simdjson::simdjson_result<T>&& result) {
  T value;
  if (const auto error = std::move(result).get(value)) Fail(error);
  return value;
}

// Members of an object that the JSON library's parser would make of them:
// the last value of a name wins, in the place of the first.
class MemberIndex {
 public:
  // The position of `name` among the members pushed so far, or -1.
  std::ptrdiff_t Find(std::string_view name) const {
    const auto it = m_positions.find(name);
    return it == m_positions.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
  void Add(std::string_view name, std::size_t position) { m_positions.emplace(std::string(name), position); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_positions;
};

// A number as the JSON library reads it: integers as signed, else
// unsigned, else floating point (an integer beyond 64 bits too).
struct Number {
  od::number_type type = od::number_type::signed_integer;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0;
};

Number ReadNumber(od::value value) {
  Number out;
  od::number number;
  if (const auto error = value.get_number().get(number)) {
    std::string_view raw = value.raw_json_token();
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\n' || raw.back() == '\r'))
      raw.remove_suffix(1);
    const std::string_view digits = raw.starts_with('-') ? raw.substr(1) : raw;
    const bool integer = digits.size() > 1 && digits[0] != '0' &&
                         digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!integer) Fail(error);
    const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), out.real);
    if (ec != std::errc() || end != raw.data() + raw.size()) Fail(error);
    out.type = od::number_type::floating_point_number;
    return out;
  }
  out.type = number.get_number_type();
  switch (out.type) {
    case od::number_type::signed_integer: out.integer = number.get_int64(); break;
    case od::number_type::unsigned_integer: out.unsignedInteger = number.get_uint64(); break;
    default: out.real = number.get_double(); break;
  }
  return out;
}

void ReadNumber(od::value value, Json& out) {
  const Number n = ReadNumber(value);
  switch (n.type) {
    case od::number_type::signed_integer: out = n.integer; return;
    case od::number_type::unsigned_integer: out = n.unsignedInteger; return;
    default: out = n.real; return;
  }
}

// Reads a value and drops it, so a malformed one still fails.
void Skip(od::value value, int depth) {
  if (depth > kMaxDepth) Fail("too deep");
  switch (Get(value.type())) {
    case od::json_type::object:
      for (auto field : Get(value.get_object())) {
        od::field member = Get(std::move(field));
        Get(member.unescaped_key());
        Skip(member.value(), depth + 1);
      }
      return;
    case od::json_type::array:
      for (auto element : Get(value.get_array())) Skip(Get(std::move(element)), depth + 1);
      return;
    case od::json_type::string: Get(value.get_string()); return;
    case od::json_type::number: ReadNumber(value); return;
    case od::json_type::boolean: Get(value.get_bool()); return;
    case od::json_type::null:
      if (!Get(value.is_null())) Fail("bad literal");
      return;
  }
  Fail("unexpected character");
}

void ReadValue(od::value value, Json& out, int depth);

// A bit per name, so a name seen for the first time needs no search.
std::uint64_t NameBit(std::string_view name) {
  const std::size_t h = name.empty() ? 0 : name.size() * 7 + static_cast<unsigned char>(name.front()) +
                                               3u * static_cast<unsigned char>(name.back());
  return std::uint64_t{1} << (h & 63);
}

void ReadObject(od::object object, Json& out, int depth) {
  // An object already there keeps its members (a reused record): the next
  // record mostly has the same names in the same order, so each member's
  // name and value storage serve again.
  if (!out.is_object()) out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  // Names are searched linearly, as records are small; a large object gets
  // an index.
  constexpr std::size_t kLinear = 32;
  std::optional<MemberIndex> index;
  std::size_t count = 0;  // the members read so far, at the front
  std::uint64_t seen = 0;
  for (auto field : object) {
    od::field member = Get(std::move(field));
    const std::string_view name = Get(member.unescaped_key());
    Json* slot = nullptr;
    const std::uint64_t bit = NameBit(name);
    if (seen & bit) {
      if (index) {
        if (const std::ptrdiff_t at = index->Find(name); at >= 0) slot = &(members.begin() + at)->second;
      } else {
        for (auto it = members.begin(); it != members.begin() + static_cast<std::ptrdiff_t>(count); ++it)
          if (it->first == name) {
            slot = &it->second;
            break;
          }
      }
    }
    if (!slot) {
      seen |= bit;
      const auto at = members.begin() + static_cast<std::ptrdiff_t>(count);
      if (at != members.end() && at->first != name) members.erase(at, members.end());
      if (count == members.size()) members.emplace_back(std::string(name), Json());
      slot = &(members.begin() + static_cast<std::ptrdiff_t>(count))->second;
      if (!index && count == kLinear) {
        index.emplace();
        for (std::size_t i = 0; i < count; ++i) index->Add((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
      }
      if (index) index->Add(name, count);
      ++count;
    }
    ReadValue(member.value(), *slot, depth + 1);
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(count), members.end());
}

void ReadValue(od::value value, Json& out, int depth) {
  if (depth > kMaxDepth) Fail("too deep");
  switch (Get(value.type())) {
    case od::json_type::object:
      ReadObject(Get(value.get_object()), out, depth);
      return;
    case od::json_type::array: {
      // An array already there keeps its elements' storage.
      if (!out.is_array()) out = Json::array();
      auto& array = out.get_ref<Json::array_t&>();
      std::size_t count = 0;
      for (auto element : Get(value.get_array())) {
        if (count == array.size()) array.emplace_back();
        ReadValue(Get(std::move(element)), array[count++], depth + 1);
      }
      array.resize(count);
      return;
    }
    case od::json_type::string: {
      const std::string_view text = Get(value.get_string());
      if (out.is_string()) out.get_ref<std::string&>().assign(text);
      else out = std::string(text);
      return;
    }
    case od::json_type::number:
      ReadNumber(value, out);
      return;
    case od::json_type::boolean:
      out = Get(value.get_bool());
      return;
    case od::json_type::null:
      if (!Get(value.is_null())) Fail("bad literal");
      out = nullptr;
      return;
  }
  Fail("unexpected character");
}

// True when nothing but white space follows what was read.
bool AtEnd(od::document& document) { return document.current_location().error() != simdjson::SUCCESS; }

// A root that is not an object: read (so a malformed one fails) and dropped.
void ReadOtherRoot(od::document& document) {
  switch (Get(document.type())) {
    case od::json_type::array:
      for (auto element : Get(document.get_array())) Skip(Get(std::move(element)), 1);
      return;
    case od::json_type::string: Get(document.get_string()); return;
    case od::json_type::number: Get(document.get_number()); return;
    case od::json_type::boolean: Get(document.get_bool()); return;
    case od::json_type::null:
      if (!Get(document.is_null())) Fail("bad literal");
      return;
    default: Fail("unexpected character");
  }
}

// Members of the root named "images": the last one is the records object.
std::size_t CountImages(od::document& document) {
  std::size_t count = 0;
  for (auto field : Get(document.get_object())) {
    od::field member = Get(std::move(field));
    if (Get(member.unescaped_key()) == "images") ++count;
  }
  document.rewind();
  return count;
}

// Walks a reply: `onRoot` gets each member of the root but "images", and
// `onImage` each member of the last "images" when that is an object; the
// others are read and dropped. `out.hasImages` is known before the first.
static_assert(kReplyPadding >= simdjson::SIMDJSON_PADDING);

// Beyond this capacity a thread's parser is not kept after a read.
constexpr std::size_t kKeptCapacity = std::size_t{32} << 20;

// The parser of the calling thread, its buffers kept from read to read; a
// read started while the thread's parser is in use (from a record handler)
// gets one of its own.
class ParserLease {
 public:
  ParserLease() {
    if (t_busy) {
      m_own = std::make_unique<od::parser>();
      return;
    }
    t_busy = true;
    if (!t_parser) t_parser = std::make_unique<od::parser>();
  }
  ~ParserLease() {
    if (m_own) return;
    if (t_parser->capacity() > kKeptCapacity) t_parser.reset();
    t_busy = false;
  }
  ParserLease(const ParserLease&) = delete;
  ParserLease& operator=(const ParserLease&) = delete;
  od::parser& Parser() { return m_own ? *m_own : *t_parser; }

 private:
  static thread_local std::unique_ptr<od::parser> t_parser;
  static thread_local bool t_busy;
  std::unique_ptr<od::parser> m_own;
};
thread_local std::unique_ptr<od::parser> ParserLease::t_parser;
thread_local bool ParserLease::t_busy = false;

template <class OnRoot, class OnImage>
void Walk(simdjson::padded_string_view text, CatalogueReply& out, OnRoot&& onRoot, OnImage&& onImage) {
  ParserLease lease;
  od::document document = Get(lease.Parser().iterate(text));
  if (Get(document.type()) != od::json_type::object) {
    ReadOtherRoot(document);
    if (!AtEnd(document)) Fail("text after the value");
    return;
  }
  out.rootIsObject = true;
  std::size_t imagesLeft = CountImages(document);
  out.hasImages = imagesLeft > 0;
  for (auto field : Get(document.get_object())) {
    od::field member = Get(std::move(field));
    const std::string_view name = Get(member.unescaped_key());
    od::value value = member.value();
    if (name != "images") {
      onRoot(name, value);
      continue;
    }
    // An earlier "images" is replaced by the last one.
    if (--imagesLeft > 0 || Get(value.type()) != od::json_type::object) {
      Skip(value, 1);
      continue;
    }
    out.imagesIsObject = true;
    for (auto imageField : Get(value.get_object())) {
      od::field image = Get(std::move(imageField));
      onImage(Get(image.unescaped_key()), image.value());
    }
  }
  if (!AtEnd(document)) Fail("text after the value");
}

// Members into a list, a repeated name into its first place.
class MemberList {
 public:
  explicit MemberList(std::vector<std::pair<std::string, Json>>& members) : m_members(members) {}
  void Read(std::string_view name, od::value value, int depth) {
    std::ptrdiff_t at = m_index.Find(name);
    if (at < 0) {
      at = static_cast<std::ptrdiff_t>(m_members.size());
      m_index.Add(name, m_members.size());
      m_members.emplace_back(std::string(name), Json());
    }
    ReadValue(value, m_members[static_cast<std::size_t>(at)].second, depth);
  }

 private:
  std::vector<std::pair<std::string, Json>>& m_members;
  MemberIndex m_index;
};

void Read(std::string_view text, const ReplyRecordSink* onImage, CatalogueReply& out) {
  MemberList root(out.rootMembers), images(out.imageMembers);
  Json record;  // the current member of "images" when they are handed over
  const simdjson::padded_string padded(text);
  Walk(
      padded, out, [&](std::string_view name, od::value value) { root.Read(name, value, 1); },
      [&](std::string_view name, od::value value) {
        if (!onImage) {
          images.Read(name, value, 2);
          return;
        }
        ReadValue(value, record, 2);
        (*onImage)(std::string(name), record);
      });
}

// A member of a record the reading rules read.
void Capture(od::value value, ReplyValue& out, bool withItems, int depth) {
  using Kind = ReplyValue::Kind;
  if (depth > kMaxDepth) Fail("too deep");
  switch (Get(value.type())) {
    case od::json_type::object:
      out.kind = Kind::Object;
      Skip(value, depth);
      return;
    case od::json_type::array: {
      out.kind = Kind::List;
      std::size_t count = 0;
      for (auto element : Get(value.get_array())) {
        od::value entry = Get(std::move(element));
        if (!withItems) {
          Skip(entry, depth + 1);
          continue;
        }
        if (count == out.items.size()) out.items.emplace_back();
        Capture(entry, out.items[count++], false, depth + 1);
      }
      if (withItems) out.items.resize(count);
      return;
    }
    case od::json_type::string:
      out.kind = Kind::Text;
      out.text.assign(Get(value.get_string()));
      return;
    case od::json_type::number: {
      const Number n = ReadNumber(value);
      out.kind = n.type == od::number_type::signed_integer     ? Kind::Integer
                 : n.type == od::number_type::unsigned_integer ? Kind::Unsigned
                                                               : Kind::Real;
      out.integer = n.integer;
      out.unsignedInteger = n.unsignedInteger;
      out.real = n.real;
      return;
    }
    case od::json_type::boolean:
      out.kind = Kind::Bool;
      out.flag = Get(value.get_bool());
      return;
    case od::json_type::null:
      if (!Get(value.is_null())) Fail("bad literal");
      out.kind = Kind::Null;
      return;
  }
  Fail("unexpected character");
}

void ReadRecords(simdjson::padded_string_view text, const ReplyRecordReader& onRecord, CatalogueReply& out) {
  ReplyRecord record;
  const auto candidate = [&](std::string_view name, od::value value, int depth) {
    if (Get(value.type()) != od::json_type::object) {
      Skip(value, depth);
      onRecord(name, nullptr);
      return;
    }
    record.Clear();
    for (auto field : Get(value.get_object())) {
      od::field member = Get(std::move(field));
      ReplyValue* slot = record.Find(Get(member.unescaped_key()));
      if (slot) Capture(member.value(), *slot, slot == &record.categories, depth + 1);
      else Skip(member.value(), depth + 1);
    }
    onRecord(name, &record);
  };
  Walk(
      text, out,
      [&](std::string_view name, od::value value) {
        if (out.hasImages) Skip(value, 1);
        else candidate(name, value, 1);
      },
      [&](std::string_view name, od::value value) { candidate(name, value, 2); });
}

}  // namespace

CatalogueReply ReadCatalogueReply(std::string_view text) {
  CatalogueReply reply;
  Read(text, nullptr, reply);
  return reply;
}

CatalogueReply ReadCatalogueReply(std::string_view text, const ReplyRecordSink& onImage) {
  CatalogueReply reply;
  Read(text, &onImage, reply);
  return reply;
}

CatalogueReply ReadCatalogueRecords(std::string_view text, const ReplyRecordReader& onRecord) {
  CatalogueReply reply;
  const simdjson::padded_string padded(text);
  ReadRecords(padded, onRecord, reply);
  return reply;
}

ReplyBuffer::ReplyBuffer(std::string body, std::size_t offset, std::size_t length)
    : m_body(std::move(body)), m_offset(std::min(offset, m_body.size())),
      m_length(std::min(length, m_body.size() - m_offset)) {
  m_body.reserve(m_body.size() + kReplyPadding);
}

CatalogueReply ReadCatalogueRecords(const ReplyBuffer& reply, const ReplyRecordReader& onRecord) {
  CatalogueReply out;
  ReadRecords(simdjson::padded_string_view(reply.Text(), reply.Readable()), onRecord, out);
  return out;
}

}  // namespace catalogue
