/*
 * Parses .NET type names into a TypeName tree and turns them into display or comparison text.
 * NameParser walks the text once with a single position and calls itself for each generic
 * argument; ParseTypeName then handles what follows the outermost type. DisplayName renders the
 * tree recursively, while NormalizeTypeName works on the raw text without parsing, so it also
 * accepts text that is not a valid name.
 */
#include "core/serialization/type_name.h"

namespace Serialization::nrbf {
namespace {

class NameParser {
 public:
  explicit NameParser(std::string_view s) : m_s(s) {}

  // Reads a name, then generic arguments, then array suffixes, and stops at the first character
  // that fits none of them; the caller judges the rest. On false, `out` may be partly filled.
  bool Parse(TypeName& out, int depth) {
    // Bounds the recursion, so deeply nested input fails instead of exhausting the stack.
    if (depth > 32) return false;
    const std::size_t start = m_pos;
    while (m_pos < m_s.size() && m_s[m_pos] != '[' && m_s[m_pos] != ']' && m_s[m_pos] != ',') ++m_pos;
    out.name = std::string(m_s.substr(start, m_pos - start));
    if (out.name.empty()) return false;
    // Generic arguments: [[A, asm],[B, asm]].
    if (Peek(0) == '[' && Peek(1) == '[') {
      // Steps over the outer bracket; each pass of the loop then consumes one bracketed argument.
      ++m_pos;
      while (true) {
        if (Peek(0) != '[') return false;
        ++m_pos;
        TypeName arg;
        if (!Parse(arg, depth + 1)) return false;
        if (Peek(0) == ',') {
          ++m_pos;
          // The assembly part contains commas of its own, so it runs up to the closing bracket.
          const std::size_t a = m_pos;
          while (m_pos < m_s.size() && m_s[m_pos] != ']') ++m_pos;
          arg.assembly = Trim(m_s.substr(a, m_pos - a));
        }
        if (Peek(0) != ']') return false;
        ++m_pos;
        out.args.push_back(std::move(arg));
        if (Peek(0) == ',') {
          ++m_pos;
          continue;
        }
        if (Peek(0) != ']') return false;
        ++m_pos;
        break;
      }
    }
    // "[,][]" gives the ranks 2 and 1: one more than the commas in each pair of brackets.
    while (Peek(0) == '[' && (Peek(1) == ']' || Peek(1) == ',')) {
      ++m_pos;
      int rank = 1;
      while (Peek(0) == ',') ++rank, ++m_pos;
      if (Peek(0) != ']') return false;
      ++m_pos;
      out.arrayRanks.push_back(rank);
    }
    return true;
  }

  bool AtEnd() const { return m_pos == m_s.size(); }
  // Gives '\0' past the end, so the comparisons in Parse need no bounds checks.
  char Peek(std::size_t ahead) const { return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : '\0'; }
  std::size_t Position() const { return m_pos; }

  static std::string Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
  }

 private:
  std::string_view m_s;
  std::size_t m_pos = 0;
};

}  // namespace

std::optional<TypeName> ParseTypeName(std::string_view text) {
  NameParser p(text);
  TypeName t;
  if (!p.Parse(t, 0)) return std::nullopt;
  if (p.Peek(0) == ',') {  // an assembly-qualified name
    t.assembly = NameParser::Trim(text.substr(p.Position() + 1));
    return t;
  }
  // Leftover text means it was not a type name: "A[B]" stops at the bracket, which opens neither
  // an argument list nor an array suffix.
  if (!p.AtEnd()) return std::nullopt;
  return t;
}

std::string DisplayName(const TypeName& type) {
  // The namespace is what precedes the last dot of the outermost type.
  const std::string_view full = type.name;
  // A nested type follows a '+', so the namespace is sought only before it: "A.B+C" has the
  // namespace "A".
  const std::size_t plus = full.find('+');
  const std::string_view outer = full.substr(0, plus);
  const std::size_t dot = outer.rfind('.');
  const std::string_view ns = dot == std::string_view::npos ? std::string_view{} : outer.substr(0, dot);
  const std::size_t lastSep = full.find_last_of(".+");
  const std::string_view simple = lastSep == std::string_view::npos ? full : full.substr(lastSep + 1);
  const bool library = ns == "System" || ns == "System.Collections.Generic";

  std::string out;
  if (type.args.empty()) {
    out = library ? std::string(simple) : std::string(full);
  } else {
    // Drops the arity mark: "List`1" becomes "List", as the arguments are written out next.
    out = std::string(simple.substr(0, simple.find('`')));
    if (!library && !ns.empty()) out = std::string(ns) + "." + out;
    out += '<';
    for (std::size_t i = 0; i < type.args.size(); ++i) {
      if (i > 0) out += ',';
      out += DisplayName(type.args[i]);
    }
    out += '>';
  }
  for (const int rank : type.arrayRanks) out += "[" + std::string(static_cast<std::size_t>(rank - 1), ',') + "]";
  return out;
}

std::string DisplayName(std::string_view text) {
  if (auto t = ParseTypeName(text)) return DisplayName(*t);
  return std::string(text);
}

std::string NormalizeTypeName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool dropped = false;
    if (text[i] == ',') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] == ' ') ++j;
      for (std::string_view key : {"Version=", "Culture=", "PublicKeyToken="}) {
        if (text.substr(j, key.size()) == key) {
          j += key.size();
          while (j < text.size() && text[j] != ',' && text[j] != ']') ++j;
          i = j;
          dropped = true;
          break;
        }
      }
    }
    if (!dropped) out += text[i++];
  }
  return out;
}

}  // namespace Serialization::nrbf
