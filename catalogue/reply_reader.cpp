#include "catalogue/reply_reader.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace catalogue {
namespace {

// A strict JSON reader for large replies: the same values nlohmann's parser
// gives (integers as signed, else unsigned, else floating point; the last of
// duplicate keys wins), read in one tight pass.
class Reader {
 public:
  Reader(std::string_view text, const ReplyRecordSink* onImage)
      : m_p(text.data()), m_end(text.data() + text.size()), m_onImage(onImage) {}

  void Read(CatalogueReply& out) {
    SkipSpace();
    if (Peek() != '{') {
      Json discard;
      ReadValue(discard, 0);
      Finish();
      return;
    }
    out.rootIsObject = true;
    ReadMembers(0, [&](std::string key) {
      if (key == "images" && !out.hasImages) {
        out.hasImages = true;
        SkipSpace();
        if (Peek() == '{') {
          out.imagesIsObject = true;
          ReadMembers(1, [&](std::string name) {
            if (m_onImage) {
              ReadValue(m_record, 2);
              (*m_onImage)(name, m_record);
              return;
            }
            out.imageMembers.emplace_back(std::move(name), Json());
            ReadValue(out.imageMembers.back().second, 2);
          });
          return;
        }
        Json discard;
        ReadValue(discard, 1);
        return;
      }
      out.rootMembers.emplace_back(std::move(key), Json());
      ReadValue(out.rootMembers.back().second, 1);
    });
    Finish();
  }

 private:
  static constexpr int kMaxDepth = 512;

  [[noreturn]] void Fail(const char* what) const { throw std::runtime_error(std::string("catalogue reply is not JSON: ") + what); }
  char Peek() const { return m_p < m_end ? *m_p : '\0'; }
  void SkipSpace() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }
  void Expect(char c) {
    SkipSpace();
    if (Peek() != c) Fail("unexpected character");
    ++m_p;
  }
  void Finish() {
    SkipSpace();
    if (m_p != m_end) Fail("text after the value");
  }

  template <class OnMember>
  void ReadMembers(int depth, OnMember&& onMember) {
    if (depth > kMaxDepth) Fail("too deep");
    Expect('{');
    SkipSpace();
    if (Peek() == '}') {
      ++m_p;
      return;
    }
    while (true) {
      SkipSpace();
      std::string key = ReadString();
      Expect(':');
      onMember(std::move(key));
      SkipSpace();
      const char c = Peek();
      ++m_p;
      if (c == ',') continue;
      if (c == '}') return;
      Fail("expected ',' or '}'");
    }
  }

  void ReadValue(Json& out, int depth) {
    if (depth > kMaxDepth) Fail("too deep");
    SkipSpace();
    const char c = Peek();
    switch (c) {
      case '{': {
        // An object already there keeps its storage (a reused record).
        if (out.is_object()) out.get_ref<Json::object_t&>().clear();
        else out = Json::object();
        auto& object = out.get_ref<Json::object_t&>();
        object.reserve(16);
        ReadMembers(depth, [&](std::string key) {
          for (auto& [k, v] : object)
            if (k == key) {
              ReadValue(v, depth + 1);
              return;
            }
          object.emplace_back(std::move(key), Json());
          ReadValue(object.back().second, depth + 1);
        });
        return;
      }
      case '[': {
        ++m_p;
        if (out.is_array()) out.get_ref<Json::array_t&>().clear();
        else out = Json::array();
        auto& array = out.get_ref<Json::array_t&>();
        SkipSpace();
        if (Peek() == ']') {
          ++m_p;
          return;
        }
        while (true) {
          array.emplace_back();
          ReadValue(array.back(), depth + 1);
          SkipSpace();
          const char d = Peek();
          ++m_p;
          if (d == ',') continue;
          if (d == ']') return;
          Fail("expected ',' or ']'");
        }
      }
      case '"':
        out = ReadString();
        return;
      case 't':
        Word("true");
        out = true;
        return;
      case 'f':
        Word("false");
        out = false;
        return;
      case 'n':
        Word("null");
        out = nullptr;
        return;
      default:
        ReadNumber(out);
    }
  }

  void Word(std::string_view w) {
    if (static_cast<std::size_t>(m_end - m_p) < w.size() || std::string_view(m_p, w.size()) != w) Fail("bad literal");
    m_p += w.size();
  }

  void ReadNumber(Json& out) {
    const char* start = m_p;
    const char* p = m_p;
    if (p < m_end && *p == '-') ++p;
    if (p >= m_end || *p < '0' || *p > '9') Fail("bad number");
    if (*p == '0') ++p;
    else
      while (p < m_end && *p >= '0' && *p <= '9') ++p;
    bool integer = true;
    if (p < m_end && *p == '.') {
      integer = false;
      ++p;
      if (p >= m_end || *p < '0' || *p > '9') Fail("bad number");
      while (p < m_end && *p >= '0' && *p <= '9') ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
      integer = false;
      ++p;
      if (p < m_end && (*p == '+' || *p == '-')) ++p;
      if (p >= m_end || *p < '0' || *p > '9') Fail("bad number");
      while (p < m_end && *p >= '0' && *p <= '9') ++p;
    }
    m_p = p;
    if (integer) {
      std::int64_t i = 0;
      if (auto [q, ec] = std::from_chars(start, p, i); ec == std::errc() && q == p) {
        out = i;
        return;
      }
      std::uint64_t u = 0;
      if (auto [q, ec] = std::from_chars(start, p, u); ec == std::errc() && q == p) {
        out = u;
        return;
      }
    }
    double d = 0;
    const auto [q, ec] = std::from_chars(start, p, d);
    if (ec != std::errc() || q != p) Fail("bad number");
    out = d;
  }

  static void PutUtf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::uint32_t Hex4() {
    if (m_end - m_p < 4) Fail("bad escape");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *m_p++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else Fail("bad escape");
    }
    return v;
  }

  std::string ReadString() {
    if (Peek() != '"') Fail("expected a string");
    ++m_p;
    const char* run = m_p;
    // The common case: no escapes.
    while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
    if (m_p < m_end && *m_p == '"') {
      std::string s(run, m_p);
      ++m_p;
      return s;
    }
    std::string s(run, m_p);
    while (true) {
      if (m_p >= m_end) Fail("unterminated string");
      const char c = *m_p++;
      if (c == '"') return s;
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        s += c;
        continue;
      }
      if (m_p >= m_end) Fail("bad escape");
      const char e = *m_p++;
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          std::uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') Fail("lone surrogate");
            m_p += 2;
            const std::uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            Fail("lone surrogate");
          }
          PutUtf8(s, cp);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  const char* m_p;
  const char* m_end;
  const ReplyRecordSink* m_onImage;
  Json m_record;  // the current member of "images" when they are handed over
};

}  // namespace

CatalogueReply ReadCatalogueReply(std::string_view text) {
  CatalogueReply reply;
  Reader(text, nullptr).Read(reply);
  return reply;
}

CatalogueReply ReadCatalogueReply(std::string_view text, const ReplyRecordSink& onImage) {
  CatalogueReply reply;
  Reader(text, &onImage).Read(reply);
  return reply;
}

}  // namespace catalogue
