/*
 * Turns SVG text into flat polylines with fill and stroke settings. ParseSvg lets XmlReader build
 * a tree of Elements, and Builder::Walk goes down that tree, handing each child the combined
 * transform and style of its parents. A drawable element feeds its outline to a Flattener of its
 * own, which transforms the points and breaks curves into short lines; the result becomes one
 * SvgShape. Scanner reads the numbers for paths, point lists, lengths, transforms and colours.
 * Broken XML, transforms or path data stop the whole parse with a message, while unknown colours
 * and elements only leave a warning.
 */
#include "tools/picture-kit/svg.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace kit {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- a small XML reader ----

struct Element {
  std::string name;
  // Kept in document order. If a name occurs twice both entries stay, and Attr finds the first.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<Element>> children;

  // Null means the attribute is absent, which callers tell apart from an empty value. The pointer
  // goes into the attributes vector, so it holds only while that vector is unchanged.
  const std::string* Attr(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return &v;
    return nullptr;
  }
};

// Knows the five named XML entities and numeric ones: "a&#x41;b" becomes "aAb". Numeric codes
// outside 1 to 127 add nothing to the output, and unknown names are copied as they stand.
std::string DecodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    // The search runs to the end of the text, so in "a & b; c" the name found is " b". It is
    // unknown, and the fallback branch copies it whole, so no characters are lost.
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos) {
      out += s[i];
      continue;
    }
    const std::string_view ent = s.substr(i + 1, semi - i - 1);
    if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else if (!ent.empty() && ent[0] == '#') {
      const bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
      const long cp = std::strtol(std::string(ent.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
      if (cp > 0 && cp < 128) out += char(cp);
    } else {
      out.append(s.substr(i, semi - i + 1));
    }
    // Stops on the semicolon itself; the loop's increment then steps over it.
    i = semi;
  }
  return out;
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : m_s(text) {}

  // Works without recursion: the stack holds the elements still open, innermost last, and a new
  // element becomes a child of the last one. The stack only borrows its pointers. The root and the
  // children vectors own the elements, and growing a vector moves the unique_ptrs but not the
  // elements they point to. Returns null with error set on failure.
  std::unique_ptr<Element> Parse(std::string& error) {
    std::vector<Element*> stack;
    std::unique_ptr<Element> root;
    while (m_i < m_s.size()) {
      // Jumping from one '<' to the next drops the text between tags, so elements keep only
      // attributes and children.
      const std::size_t lt = m_s.find('<', m_i);
      if (lt == std::string_view::npos) break;
      m_i = lt;
      // Comments and CDATA have to be tested before the plain "<!" below, since both begin with it
      // and may hold a '>' that SkipDoctype would stop at.
      if (Starts("<!--")) {
        if (!Skip("-->")) return Fail(error, "unterminated comment");
      } else if (Starts("<![CDATA[")) {
        if (!Skip("]]>")) return Fail(error, "unterminated CDATA");
      } else if (Starts("<?")) {
        if (!Skip("?>")) return Fail(error, "unterminated processing instruction");
      } else if (Starts("<!")) {
        if (!SkipDoctype()) return Fail(error, "unterminated declaration");
      } else if (Starts("</")) {
        const std::size_t gt = m_s.find('>', m_i);
        if (gt == std::string_view::npos) return Fail(error, "unterminated end tag");
        std::string name = Trim(m_s.substr(m_i + 2, gt - m_i - 2));
        // An end tag must name the innermost open element, so overlapping pairs such as
        // <a><b></a></b> are refused.
        if (stack.empty() || stack.back()->name != name) return Fail(error, "mismatched end tag </" + name + ">");
        stack.pop_back();
        m_i = gt + 1;
      } else {
        auto el = std::make_unique<Element>();
        bool selfClosing = false;
        if (!ReadTag(*el, selfClosing, error)) return nullptr;
        // Taken before the unique_ptr is moved into its owner, because el is null afterwards.
        Element* raw = el.get();
        if (stack.empty()) {
          if (root) return Fail(error, "more than one root element");
          root = std::move(el);
        } else {
          stack.back()->children.push_back(std::move(el));
        }
        // A self-closing element gets no end tag, so putting it on the stack would break the
        // matching of the next one.
        if (!selfClosing) stack.push_back(raw);
        // This also bounds how deep Builder::Walk can recurse over the finished tree.
        if (stack.size() > 256) return Fail(error, "elements nested too deeply");
      }
    }
    if (!root) return Fail(error, "no root element");
    if (!stack.empty()) return Fail(error, "unterminated element <" + stack.back()->name + ">");
    return root;
  }

 private:
  static std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
  }
  std::unique_ptr<Element> Fail(std::string& error, std::string why) {
    error = std::move(why);
    return nullptr;
  }
  bool Starts(std::string_view p) const { return m_s.substr(m_i, p.size()) == p; }
  // Moves just past the end marker. If there is none, the position stays put and the caller
  // reports the error.
  bool Skip(std::string_view end) {
    const std::size_t at = m_s.find(end, m_i);
    if (at == std::string_view::npos) return false;
    m_i = at + end.size();
    return true;
  }
  // A doctype may carry declarations in square brackets, each with its own '>'. In <!DOCTYPE svg
  // [<!ENTITY a "b">]> the first '>' is met at depth 1 and passed over; the last one, at depth 0,
  // ends it.
  bool SkipDoctype() {
    int depth = 0;
    for (; m_i < m_s.size(); ++m_i) {
      if (m_s[m_i] == '[') ++depth;
      else if (m_s[m_i] == ']') --depth;
      else if (m_s[m_i] == '>' && depth <= 0) {
        ++m_i;
        return true;
      }
    }
    return false;
  }
  // Starts on the '<' and on success leaves the position after the closing '>' or "/>".
  // selfClosing is only ever set to true here, so the caller must pass it in as false.
  bool ReadTag(Element& el, bool& selfClosing, std::string& error) {
    ++m_i;  // '<'
    const std::size_t start = m_i;
    while (m_i < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_i])) && m_s[m_i] != '>' &&
           m_s[m_i] != '/')
      ++m_i;
    el.name = std::string(m_s.substr(start, m_i - start));
    if (el.name.empty()) {
      error = "empty tag name";
      return false;
    }
    while (true) {
      while (m_i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
      if (m_i >= m_s.size()) {
        error = "unterminated tag <" + el.name + ">";
        return false;
      }
      if (m_s[m_i] == '>') {
        ++m_i;
        return true;
      }
      if (Starts("/>")) {
        m_i += 2;
        selfClosing = true;
        return true;
      }
      const std::size_t ks = m_i;
      while (m_i < m_s.size() && m_s[m_i] != '=' && !std::isspace(static_cast<unsigned char>(m_s[m_i])) &&
             m_s[m_i] != '>' && m_s[m_i] != '/')
        ++m_i;
      std::string key(m_s.substr(ks, m_i - ks));
      while (m_i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
      if (m_i >= m_s.size() || m_s[m_i] != '=') {
        el.attributes.emplace_back(std::move(key), "");
        continue;
      }
      ++m_i;
      while (m_i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
      if (m_i >= m_s.size() || (m_s[m_i] != '"' && m_s[m_i] != '\'')) {
        error = "attribute " + key + " of <" + el.name + "> is not quoted";
        return false;
      }
      // The value runs to the next quote of the same kind, so the other kind may appear inside it.
      const char q = m_s[m_i++];
      const std::size_t ve = m_s.find(q, m_i);
      if (ve == std::string_view::npos) {
        error = "unterminated attribute value";
        return false;
      }
      // Entities are decoded only after the end of the value is known; an encoded quote in it
      // therefore can't end it early.
      el.attributes.emplace_back(std::move(key), DecodeEntities(m_s.substr(m_i, ve - m_i)));
      m_i = ve + 1;
    }
  }

  // A view, not a copy: the text must outlive the reader. The Elements hold strings of their own
  // and don't depend on it.
  std::string_view m_s;
  std::size_t m_i = 0;
};

// ---- numbers and lists ----

class Scanner {
 public:
  explicit Scanner(std::string_view s) : m_s(s) {}
  // Blanks and commas count alike and in any number, so "1,2", "1 2" and "1 , 2" read the same.
  void SkipSeparators() {
    while (m_i < m_s.size() && (std::isspace(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == ',')) ++m_i;
  }
  bool AtEnd() {
    SkipSeparators();
    return m_i >= m_s.size();
  }
  // Skips separators first and gives '\0' at the end, so callers can compare the result without a
  // check of their own.
  char Peek() {
    SkipSeparators();
    return m_i < m_s.size() ? m_s[m_i] : '\0';
  }
  // Takes the very next character, separators included. Callers use Peek first, which has already
  // moved to the character they want.
  char Next() { return m_i < m_s.size() ? m_s[m_i++] : '\0'; }
  bool PeekNumber() {
    const char c = Peek();
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // SVG number grammar: sign, digits, fraction, exponent; "1.5.5" reads as 1.5 then .5.
  bool Number(double& out) {
    SkipSeparators();
    const std::size_t start = m_i;
    if (m_i < m_s.size() && (m_s[m_i] == '-' || m_s[m_i] == '+')) ++m_i;
    bool digits = false;
    while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i]))) ++m_i, digits = true;
    if (m_i < m_s.size() && m_s[m_i] == '.') {
      ++m_i;
      while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i]))) ++m_i, digits = true;
    }
    // A lone sign or dot is no number. Going back to the start leaves it in place, so a caller
    // testing AtEnd still sees the leftover text.
    if (!digits) {
      m_i = start;
      return false;
    }
    if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
      // The exponent is looked at ahead and taken only if a digit follows. "2em" thus reads as 2
      // and leaves "em", while "2e3" reads as 2000.
      std::size_t e = m_i + 1;
      if (e < m_s.size() && (m_s[e] == '-' || m_s[e] == '+')) ++e;
      if (e < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[e]))) {
        m_i = e;
        while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
      }
    }
    // strtod needs a terminated string, which a view into longer text is not, hence the copy.
    out = std::strtod(std::string(m_s.substr(start, m_i - start)).c_str(), nullptr);
    // A value too large for a double, such as 1e999, turns into infinity and counts as a failure.
    return std::isfinite(out);
  }
  // Arc flags may be written without separators ("a5 5 0 011 1").
  bool Flag(bool& out) {
    // Exactly one character is taken, so of the "011" in the example two flags use "0" and "1" and
    // the last "1" is left for the x coordinate.
    SkipSeparators();
    if (m_i < m_s.size() && (m_s[m_i] == '0' || m_s[m_i] == '1')) {
      out = m_s[m_i++] == '1';
      return true;
    }
    return false;
  }
  std::string_view Rest() const { return m_s.substr(m_i); }
  void Advance(std::size_t n) { m_i = std::min(m_s.size(), m_i + n); }

 private:
  std::string_view m_s;
  std::size_t m_i = 0;
};

// Lengths: plain numbers and px; other units are read as their number.
double Length(const std::string* s, double fallback) {
  // A missing attribute and one that doesn't begin with a number both give the fallback.
  if (!s) return fallback;
  Scanner sc(*s);
  double v;
  return sc.Number(v) ? v : fallback;
}

// ---- transforms ----

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f

  DVec2 Apply(DVec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  // The square root of the area factor, a mean scale for lengths: scale(2, 8) gives 4. The
  // absolute value covers mirrored transforms, whose determinant is negative.
  double Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// Each function in the list is multiplied on the right, so the last one written acts on a point
// first: "translate(10,0) scale(2)" takes x = 3 to 6 and then to 16. The out parameter is written
// only on success; an empty text gives the identity.
bool ParseTransform(std::string_view text, Affine& out, std::string& error) {
  Affine m;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    const std::size_t ns = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    const std::string_view name = text.substr(ns, i - ns);
    const std::size_t open = text.find('(', i), close = text.find(')', i);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      error = "bad transform \"" + std::string(text) + "\"";
      return false;
    }
    Scanner sc(text.substr(open + 1, close - open - 1));
    std::vector<double> v;
    double x;
    while (sc.Number(x)) v.push_back(x);
    // Number stops at the first thing it can't read, so anything left over means a malformed
    // argument.
    if (!sc.AtEnd()) {
      error = "bad transform arguments in \"" + std::string(text) + "\"";
      return false;
    }
    Affine t;
    // A known name with the wrong number of arguments passes no branch and ends up in the
    // "unsupported transform" error.
    auto need = [&](std::size_t lo, std::size_t hi) { return v.size() >= lo && v.size() <= hi; };
    if (name == "matrix" && need(6, 6)) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && need(1, 2)) {
      t.e = v[0];
      t.f = v.size() > 1 ? v[1] : 0;
    } else if (name == "scale" && need(1, 2)) {
      t.a = v[0];
      // With one argument scale is uniform, whereas translate above takes 0 for its missing second
      // value.
      t.d = v.size() > 1 ? v[1] : v[0];
    } else if (name == "rotate" && (need(1, 1) || need(3, 3))) {
      const double r = v[0] * kPi / 180, cs = std::cos(r), sn = std::sin(r);
      t = {cs, sn, -sn, cs, 0, 0};
      if (v.size() == 3) {
        // Turning about a point means moving it to the origin, turning, and moving back. For
        // rotate(90, 10, 0) the point (11, 0) goes to (1, 0), then (0, 1), then (10, 1), while the
        // centre (10, 0) stays where it is.
        const Affine to{1, 0, 0, 1, v[1], v[2]}, back{1, 0, 0, 1, -v[1], -v[2]};
        t = to * t * back;
      }
    } else if (name == "skewX" && need(1, 1)) {
      t.c = std::tan(v[0] * kPi / 180);
    } else if (name == "skewY" && need(1, 1)) {
      t.b = std::tan(v[0] * kPi / 180);
    } else {
      error = "unsupported transform \"" + std::string(name) + "\"";
      return false;
    }
    m = m * t;
    i = close + 1;
  }
  out = m;
  return true;
}

// ---- style ----

struct Style {
  std::optional<Rgba> fill = Rgba{0, 0, 0, 255};  // SVG's default fill is black
  std::optional<Rgba> stroke;                      // and no stroke
  double strokeWidth = 1;
  FillRule rule = FillRule::NonZero;
  double opacity = 1, fillOpacity = 1, strokeOpacity = 1;
  bool hidden = false;
};

// Changes one field of a style that already holds the parent's values. A colour, width or opacity
// that can't be read therefore leaves the inherited value in force.
void ApplyProperty(Style& st, std::string_view key, std::string_view value, std::vector<std::string>& warnings) {
  auto trimmed = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  value = trimmed(value);
  key = trimmed(key);
  // The style began as a copy of the parent's, so inheriting means leaving it alone.
  if (value == "inherit") return;
  if (key == "fill" || key == "stroke") {
    bool ok = false;
    // "none" comes back as an empty colour with ok true and switches the paint off; only ok false
    // means the text wasn't understood.
    auto c = ParseColor(value, &ok);
    if (!ok) {
      warnings.push_back("unsupported colour \"" + std::string(value) + "\"");
      return;
    }
    (key == "fill" ? st.fill : st.stroke) = c;
  } else if (key == "stroke-width") {
    double w;
    Scanner sc(value);
    // Zero is accepted and later makes Walk leave the stroke out; negative widths are ignored.
    if (sc.Number(w) && w >= 0) st.strokeWidth = w;
  } else if (key == "fill-rule") {
    st.rule = value == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
  } else if (key == "opacity" || key == "fill-opacity" || key == "stroke-opacity") {
    double v;
    Scanner sc(value);
    if (sc.Number(v)) {
      v = std::clamp(v, 0.0, 1.0);
      (key == "opacity" ? st.opacity : key == "fill-opacity" ? st.fillOpacity : st.strokeOpacity) = v;
    }
  } else if (key == "display") {
    if (value == "none") st.hidden = true;
  } else if (key == "visibility") {
    st.hidden = value == "hidden" || value == "collapse";
  }
}

// Presentation attributes are applied first and the style attribute after them, so a declaration
// in style wins over an attribute of the same name, as CSS asks.
void ApplyStyle(Style& st, const Element& el, std::vector<std::string>& warnings) {
  static constexpr std::array<std::string_view, 9> kKeys = {
      "fill", "stroke", "stroke-width", "fill-rule", "opacity", "fill-opacity", "stroke-opacity", "display",
      "visibility"};
  for (std::string_view k : kKeys)
    if (const std::string* v = el.Attr(k)) ApplyProperty(st, k, *v, warnings);
  if (const std::string* style = el.Attr("style")) {
    std::string_view s = *style;
    while (!s.empty()) {
      const std::size_t semi = s.find(';');
      // Without a semicolon semi is npos, and substr then takes all the rest as the last
      // declaration.
      const std::string_view decl = s.substr(0, semi);
      const std::size_t colon = decl.find(':');
      // Pieces without a colon are passed over, such as the blank one after a trailing semicolon.
      if (colon != std::string_view::npos) ApplyProperty(st, decl.substr(0, colon), decl.substr(colon + 1), warnings);
      if (semi == std::string_view::npos) break;
      s.remove_prefix(semi + 1);
    }
  }
}

// ---- flattening ----

class Flattener {
 public:
  Flattener(const Affine& m, double tolerance) : m_m(m), m_tol(tolerance) {}

  // Ends the subpath in progress as an open line before starting a new one, so callers need not
  // finish it themselves.
  void MoveTo(DVec2 p) {
    EndSubpath(false);
    m_cur.points.push_back(m_m.Apply(p));
  }
  void LineTo(DVec2 p) { Push(m_m.Apply(p)); }
  void CubicTo(DVec2 p1, DVec2 p2, DVec2 p3) {
    const DVec2 a = m_cur.points.empty() ? m_m.Apply(p1) : m_cur.points.back();
    // The points are transformed before the curve is split. The tolerance is thus measured in the
    // document's space, and an enlarged element gets more pieces.
    Cubic(a, m_m.Apply(p1), m_m.Apply(p2), m_m.Apply(p3), 0);
  }
  void QuadTo(DVec2 p1, DVec2 p2) {
    const DVec2 a = m_cur.points.empty() ? m_m.Apply(p1) : m_cur.points.back();
    const DVec2 q1 = m_m.Apply(p1), q2 = m_m.Apply(p2);
    // Rewrites the quadratic as a cubic with exactly the same shape, each control point two thirds
    // of the way to q1. Along one axis, 0, 3, 6 becomes 0, 2, 4, 6.
    Cubic(a, a + (q1 - a) * (2.0 / 3.0), q2 + (q1 - q2) * (2.0 / 3.0), q2, 0);
  }
  void Close() { EndSubpath(true); }
  // Moves the collected lines out, so it is called once, after the last drawing command.
  std::vector<Polyline> Finish() {
    EndSubpath(false);
    return std::move(m_lines);
  }

 private:
  // Drops a point exactly equal to the one before it, which would make a segment of zero length.
  void Push(DVec2 p) {
    if (m_cur.points.empty() || !(m_cur.points.back() == p)) m_cur.points.push_back(p);
  }
  // Splits the curve at its middle until each part is flat enough, and pushes only the end of each
  // part; its start is already there from the part before. The depth limit of 16 caps a curve at
  // 65536 pieces, however small the tolerance.
  void Cubic(DVec2 a, DVec2 b, DVec2 c, DVec2 d, int depth) {
    // Flat enough when the control points lie within the tolerance of the chord.
    const DVec2 ad = d - a;
    const double len = ad.Length();
    double dist;
    // When start and end coincide there is no chord to measure from, as in a loop, so the distance
    // of the control points from the start is used instead.
    if (len < 1e-12) {
      dist = std::max((b - a).Length(), (c - a).Length());
    } else {
      // Each cross product is chord length times perpendicular distance, so dividing by len leaves
      // the distance.
      dist = std::max(std::fabs(Cross(ad, b - a)), std::fabs(Cross(ad, c - a))) / len;
    }
    if (dist <= m_tol || depth >= 16) {
      Push(d);
      return;
    }
    const DVec2 ab = (a + b) * 0.5, bc = (b + c) * 0.5, cd = (c + d) * 0.5;
    const DVec2 abc = (ab + bc) * 0.5, bcd = (bc + cd) * 0.5, m = (abc + bcd) * 0.5;
    // The first half must come before the second, as the points are appended in drawing order.
    Cubic(a, ab, abc, m, depth + 1);
    Cubic(m, bcd, cd, d, depth + 1);
  }
  void EndSubpath(bool closed) {
    // A closed line has an implied last edge, so a final point equal to the first would double it.
    if (closed && m_cur.points.size() > 1 && m_cur.points.front() == m_cur.points.back()) m_cur.points.pop_back();
    // A single point draws nothing and is thrown away; this happens with two moves in a row.
    if (m_cur.points.size() >= 2) {
      m_cur.closed = closed;
      m_lines.push_back(std::move(m_cur));
    }
    const DVec2 start = m_cur.points.empty() ? DVec2{} : m_cur.points.front();
    m_cur = {};
    if (closed) m_cur.points.push_back(start);  // a command after Z starts from the subpath's start
  }

  Affine m_m;
  double m_tol;
  Polyline m_cur;
  std::vector<Polyline> m_lines;
};

// Endpoint arc to centre form, drawn as cubic pieces of at most 90 degrees.
void ArcTo(Flattener& fl, DVec2 p0, double rx, double ry, double phiDeg, bool large, bool sweep, DVec2 p1) {
  // Without distinct end points the ellipse isn't determined, and SVG leaves such an arc out.
  if (p0 == p1) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx < 1e-12 || ry < 1e-12) {
    fl.LineTo(p1);
    return;
  }
  const double phi = phiDeg * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const DVec2 h = (p0 - p1) * 0.5;
  // Half the chord, turned into the axes of the ellipse, so that the equations below need no
  // rotation.
  const double x1 = cs * h.x + sn * h.y, y1 = -sn * h.x + cs * h.y;
  // Above 1 the ellipse is too small to reach both end points, and the radii grow just enough.
  // With radius 1 and end points 4 apart, x1 = 2 and lambda = 4, so the radius becomes 2.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After such growth the numerator should be 0 but rounding may leave it slightly negative; the
  // max keeps the square root from giving NaN.
  double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses of this size pass through both points. The sign of k picks the centre that fits
  // the two flags.
  if (large == sweep) k = -k;
  const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
  const DVec2 mid = (p0 + p1) * 0.5;
  const DVec2 c{cs * cxp - sn * cyp + mid.x, sn * cxp + cs * cyp + mid.y};
  auto angle = [](DVec2 u, DVec2 v) {
    return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
  };
  const DVec2 u{(x1 - cxp) / rx, (y1 - cyp) / ry}, v{(-x1 - cxp) / rx, (-y1 - cyp) / ry};
  const double t1 = angle({1, 0}, u);
  double dt = angle(u, v);
  // atan2 gives the short way round, between -pi and pi. The sweep flag fixes the direction, so
  // with sweep set an angle of -90 degrees becomes 270.
  if (!sweep && dt > 0) dt -= 2 * kPi;
  if (sweep && dt < 0) dt += 2 * kPi;
  // The small allowance stops rounding from adding a piece when the arc is an exact multiple of 90
  // degrees: a half turn gives 2 pieces, not 3.
  const int n = std::max(1, int(std::ceil(std::fabs(dt) / (kPi / 2) - 1e-9)));
  const double step = dt / n;
  // The usual control arm length for a cubic following an arc, as a factor on the derivative; for
  // 90 degrees it is about 0.552.
  const double alpha = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](double t) {
    const double ex = rx * std::cos(t), ey = ry * std::sin(t);
    return DVec2{cs * ex - sn * ey + c.x, sn * ex + cs * ey + c.y};
  };
  auto deriv = [&](double t) {
    const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
    return DVec2{cs * ex - sn * ey, sn * ex + cs * ey};
  };
  for (int i = 0; i < n; ++i) {
    const double a = t1 + step * i, b = a + step;
    // The last piece ends on p1 itself and not on a computed point, so rounding leaves no gap to
    // the next segment.
    const DVec2 pa = point(a), pb = i == n - 1 ? p1 : point(b);
    fl.CubicTo(pa + deriv(a) * alpha, pb - deriv(b) * alpha, pb);
  }
}

// cur, start and lastCtrl are in the path's own units; the Flattener does the transforming. cmd
// outlives one round, so that numbers without a letter repeat the last command, and prev tells S
// and T whether a control point may be reflected. The first error gives up the whole path.
bool ParsePath(std::string_view d, Flattener& fl, std::string& error) {
  Scanner sc(d);
  DVec2 cur{}, start{}, lastCtrl{};
  char prev = 0, cmd = 0;
  while (!sc.AtEnd()) {
    const char c = sc.Peek();
    if (std::isalpha(static_cast<unsigned char>(c))) {
      cmd = sc.Next();
    } else if (!cmd || cmd == 'Z' || cmd == 'z') {
      // Reached by a number at the very start or straight after Z, which takes no arguments that
      // could repeat.
      error = "path data must start with a command";
      return false;
    }
    // After M, further coordinate pairs are line-tos.
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    const char up = char(std::toupper(static_cast<unsigned char>(cmd)));
    // Relative coordinates all count from the point where the command began, including the control
    // points of a curve.
    const DVec2 base = rel ? cur : DVec2{0, 0};
    double v[7];
    auto nums = [&](int n) {
      for (int i = 0; i < n; ++i)
        if (!sc.Number(v[i])) return false;
      return true;
    };
    switch (up) {
      case 'M':
        if (!nums(2)) goto bad;
        // cur starts at the origin, so a relative move at the start of a path acts as an absolute
        // one.
        cur = base + DVec2{v[0], v[1]};
        start = cur;
        fl.MoveTo(cur);
        cmd = rel ? 'l' : 'L';
        prev = 'M';
        continue;
      case 'L':
        if (!nums(2)) goto bad;
        cur = base + DVec2{v[0], v[1]};
        fl.LineTo(cur);
        break;
      case 'H':
        if (!nums(1)) goto bad;
        // Just x changes; y carries over from the current point. V below does the reverse.
        cur.x = (rel ? cur.x : 0) + v[0];
        fl.LineTo(cur);
        break;
      case 'V':
        if (!nums(1)) goto bad;
        cur.y = (rel ? cur.y : 0) + v[0];
        fl.LineTo(cur);
        break;
      case 'C': {
        if (!nums(6)) goto bad;
        const DVec2 p1 = base + DVec2{v[0], v[1]}, p2 = base + DVec2{v[2], v[3]}, p3 = base + DVec2{v[4], v[5]};
        fl.CubicTo(p1, p2, p3);
        lastCtrl = p2;
        cur = p3;
        break;
      }
      case 'S': {
        if (!nums(4)) goto bad;
        // Mirrors the last control point in the current point so the curves join smoothly: with
        // cur (10, 0) and lastCtrl (8, 3) it is (12, -3). After anything but a cubic there is
        // nothing to mirror, and the current point serves.
        const DVec2 p1 = (prev == 'C' || prev == 'S') ? cur * 2 - lastCtrl : cur;
        const DVec2 p2 = base + DVec2{v[0], v[1]}, p3 = base + DVec2{v[2], v[3]};
        fl.CubicTo(p1, p2, p3);
        lastCtrl = p2;
        cur = p3;
        break;
      }
      case 'Q': {
        if (!nums(4)) goto bad;
        const DVec2 p1 = base + DVec2{v[0], v[1]}, p2 = base + DVec2{v[2], v[3]};
        fl.QuadTo(p1, p2);
        lastCtrl = p1;
        cur = p2;
        break;
      }
      case 'T': {
        if (!nums(2)) goto bad;
        const DVec2 p1 = (prev == 'Q' || prev == 'T') ? cur * 2 - lastCtrl : cur;
        const DVec2 p2 = base + DVec2{v[0], v[1]};
        fl.QuadTo(p1, p2);
        // The mirrored point is stored in turn, so a chain of T commands goes on reflecting from
        // one curve to the next.
        lastCtrl = p1;
        cur = p2;
        break;
      }
      case 'A': {
        bool large, sweep;
        // The operands run strictly left to right and stop at the first failure, so the two flags
        // are read between the angle and the end point, as the grammar orders them.
        if (!sc.Number(v[0]) || !sc.Number(v[1]) || !sc.Number(v[2]) || !sc.Flag(large) || !sc.Flag(sweep) ||
            !sc.Number(v[3]) || !sc.Number(v[4]))
          goto bad;
        const DVec2 p1 = base + DVec2{v[3], v[4]};
        ArcTo(fl, cur, v[0], v[1], v[2], large, sweep, p1);
        cur = p1;
        break;
      }
      case 'Z':
        fl.Close();
        cur = start;
        prev = 'Z';
        // cmd stays Z, which is how the check at the top of the loop notices coordinates that
        // follow without a new letter.
        continue;
      default:
        error = std::string("unsupported path command '") + cmd + "'";
        return false;
    }
    prev = up;
  }
  return true;
bad:
  error = std::string("bad arguments of path command '") + cmd + "'";
  return false;
}

// Drawn as two half turns, because ArcTo draws nothing when an arc starts and ends on the same
// point.
void EllipsePath(Flattener& fl, double cx, double cy, double rx, double ry) {
  fl.MoveTo({cx + rx, cy});
  ArcTo(fl, {cx + rx, cy}, rx, ry, 0, false, true, {cx - rx, cy});
  ArcTo(fl, {cx - rx, cy}, rx, ry, 0, false, true, {cx + rx, cy});
  fl.Close();
}

// ---- the document walk ----

class Builder {
 public:
  Builder(SvgDocument& doc, double tolerance) : m_doc(doc), m_tol(tolerance) {}

  // Recurses through groups. Style and matrix are local copies, so what an element sets reaches
  // its children but not its siblings. True also covers elements that draw nothing; false means an
  // error that ends the whole walk.
  bool Walk(const Element& el, const Affine& parentM, const Style& parentStyle, std::string& error) {
    Style st = parentStyle;
    ApplyStyle(st, el, m_warnings);
    if (st.hidden) return true;
    Affine m = parentM;
    if (const std::string* t = el.Attr("transform")) {
      Affine local;
      if (!ParseTransform(*t, local, error)) return false;
      // The element's own transform acts first and the parents' after it, which takes its points
      // to the document's space.
      m = parentM * local;
    }
    const std::string& n = el.name;
    if (n == "g" || n == "a" || n == "switch") {
      for (const auto& c : el.children)
        if (!Walk(*c, m, st, error)) return false;
      return true;
    }
    if (n == "svg") {  // nested svg: children in the same space, no clipping
      for (const auto& c : el.children)
        if (!Walk(*c, m, st, error)) return false;
      return true;
    }
    // These are left out silently, together with their children; an element not known at all gets
    // a warning further down.
    if (n == "defs" || n == "clipPath" || n == "mask" || n == "symbol" || n == "marker" || n == "pattern" ||
        n == "linearGradient" || n == "radialGradient" || n == "style" || n == "title" || n == "desc" ||
        n == "metadata" || n == "text")
      return true;

    Flattener fl(m, m_tol);
    bool closedShape = true;
    if (n == "path") {
      const std::string* d = el.Attr("d");
      if (!d) return true;
      // Here the error is still about the path data alone; the tag and id are put in front so the
      // user can find the element.
      if (!ParsePath(*d, fl, error)) {
        error = "<path" + IdOf(el) + ">: " + error;
        return false;
      }
      closedShape = false;
    } else if (n == "rect") {
      const double x = Length(el.Attr("x"), 0), y = Length(el.Attr("y"), 0);
      const double w = Length(el.Attr("width"), 0), h = Length(el.Attr("height"), 0);
      if (w <= 0 || h <= 0) return true;
      // -1 stands for a missing radius. One given radius serves for both, and with neither the
      // clamp turns -1 into 0, giving sharp corners. A lone rx of 20 on a rectangle 30 wide and
      // 100 high ends as rx 15 and ry 20.
      double rx = Length(el.Attr("rx"), -1), ry = Length(el.Attr("ry"), -1);
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
      rx = std::clamp(rx, 0.0, w / 2);
      ry = std::clamp(ry, 0.0, h / 2);
      if (rx > 0 && ry > 0) {
        // Starts just after the first corner and goes round side by side, each straight line
        // followed by a quarter arc, until the last arc returns to the start.
        fl.MoveTo({x + rx, y});
        fl.LineTo({x + w - rx, y});
        ArcTo(fl, {x + w - rx, y}, rx, ry, 0, false, true, {x + w, y + ry});
        fl.LineTo({x + w, y + h - ry});
        ArcTo(fl, {x + w, y + h - ry}, rx, ry, 0, false, true, {x + w - rx, y + h});
        fl.LineTo({x + rx, y + h});
        ArcTo(fl, {x + rx, y + h}, rx, ry, 0, false, true, {x, y + h - ry});
        fl.LineTo({x, y + ry});
        ArcTo(fl, {x, y + ry}, rx, ry, 0, false, true, {x + rx, y});
      } else {
        fl.MoveTo({x, y});
        fl.LineTo({x + w, y});
        fl.LineTo({x + w, y + h});
        fl.LineTo({x, y + h});
      }
      fl.Close();
    } else if (n == "circle") {
      const double r = Length(el.Attr("r"), 0);
      if (r <= 0) return true;
      EllipsePath(fl, Length(el.Attr("cx"), 0), Length(el.Attr("cy"), 0), r, r);
    } else if (n == "ellipse") {
      const double rx = Length(el.Attr("rx"), 0), ry = Length(el.Attr("ry"), 0);
      if (rx <= 0 || ry <= 0) return true;
      EllipsePath(fl, Length(el.Attr("cx"), 0), Length(el.Attr("cy"), 0), rx, ry);
    } else if (n == "polygon" || n == "polyline") {
      const std::string* pts = el.Attr("points");
      if (!pts) return true;
      Scanner sc(*pts);
      double x, y;
      bool first = true;
      // Stops at the first value that isn't a number; an odd one at the end has no partner and is
      // left out, so "0,0 10,0 5" gives two points.
      while (sc.Number(x) && sc.Number(y)) {
        if (first) fl.MoveTo({x, y});
        else fl.LineTo({x, y});
        first = false;
      }
      if (n == "polygon") fl.Close();
      else closedShape = false;
    } else if (n == "line") {
      fl.MoveTo({Length(el.Attr("x1"), 0), Length(el.Attr("y1"), 0)});
      fl.LineTo({Length(el.Attr("x2"), 0), Length(el.Attr("y2"), 0)});
      closedShape = false;
    } else {
      m_warnings.push_back("element <" + n + "> ignored");
      return true;
    }
    (void)closedShape;

    std::vector<Polyline> lines = fl.Finish();
    SvgShape shape;
    if (const std::string* id = el.Attr("id")) shape.id = *id;
    const bool lineOnly = n == "line" || n == "polyline";
    if (st.fill && !lineOnly && st.opacity * st.fillOpacity > 0) {
      for (const Polyline& pl : lines)
        if (pl.points.size() >= 3) shape.rings.push_back(pl.points);  // fills close every subpath
      // If no subpath had three points there is no area to fill, and the shape lives on only if it
      // has a stroke.
      shape.filled = !shape.rings.empty();
      shape.fill = *st.fill;
      shape.rule = st.rule;
      // Partial opacity is reported, but the fill keeps its full colour; an opacity of 0 doesn't
      // get this far and leaves the shape unfilled.
      if (st.opacity * st.fillOpacity < 1)
        m_warnings.push_back("fill opacity of <" + n + IdOf(el) + "> ignored: pieces are opaque");
    }
    if (st.stroke && st.strokeWidth > 0 && st.opacity * st.strokeOpacity > 0) {
      shape.stroked = true;
      shape.stroke = *st.stroke;
      // The points are already transformed, so the width has to be scaled to match. A single
      // number can't follow an uneven scale, hence the mean.
      shape.strokeWidth = st.strokeWidth * m.Scale();
      // Takes the lines away, so this must come after the fill block, which copies its rings from
      // them.
      shape.lines = std::move(lines);
    }
    // A shape with neither paint would draw nothing and is not stored.
    if (shape.filled || shape.stroked) m_doc.shapes.push_back(std::move(shape));
    return true;
  }

  std::vector<std::string> m_warnings;

 private:
  static std::string IdOf(const Element& el) {
    const std::string* id = el.Attr("id");
    return id ? " id=\"" + *id + "\"" : "";
  }
  // Only referred to: the document must outlive the builder, which appends to its shapes.
  SvgDocument& m_doc;
  double m_tol;
};

}  // namespace

// Has three outcomes: a colour, no colour with ok true for "none" and "transparent", and no colour
// with ok false for text it can't read. ok is always written, so it must not be null.
std::optional<Rgba> ParseColor(std::string_view text, bool* ok) {
  *ok = true;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string s(text);
  // Lower case from here on, so hex digits and names match however they were typed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (s == "none" || s == "transparent") return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (!s.empty() && s[0] == '#') {
    if (s.size() == 4) {
      int v[3];
      for (int i = 0; i < 3; ++i)
        if ((v[i] = hex(s[1 + i])) < 0) return *ok = false, std::nullopt;
      // Multiplying by 17 repeats the digit, as the short form means: 8 becomes 136, which is
      // 0x88, and f becomes 255.
      return Rgba{std::uint8_t(v[0] * 17), std::uint8_t(v[1] * 17), std::uint8_t(v[2] * 17), 255};
    }
    if (s.size() == 7) {
      int v[6];
      for (int i = 0; i < 6; ++i)
        if ((v[i] = hex(s[1 + i])) < 0) return *ok = false, std::nullopt;
      return Rgba{std::uint8_t(v[0] * 16 + v[1]), std::uint8_t(v[2] * 16 + v[3]), std::uint8_t(v[4] * 16 + v[5]),
                  255};
    }
    *ok = false;
    return std::nullopt;
  }
  if (s.rfind("rgb(", 0) == 0 && s.back() == ')') {
    // Cuts off "rgb(" and the closing bracket, five characters in all: the 10 of "rgb(1,2,3)"
    // leave the 5 of "1,2,3".
    Scanner sc(std::string_view(s).substr(4, s.size() - 5));
    double v[3];
    for (double& x : v) {
      if (!sc.Number(x)) return *ok = false, std::nullopt;
      if (sc.Peek() == '%') {
        sc.Next();
        // Percentages are brought to the 0 to 255 range, so 50% is 127.5 and rounds to 128 below;
        // values out of range are clamped there.
        x = x * 255 / 100;
      }
    }
    return Rgba{std::uint8_t(std::clamp(std::lround(v[0]), 0L, 255L)),
                std::uint8_t(std::clamp(std::lround(v[1]), 0L, 255L)),
                std::uint8_t(std::clamp(std::lround(v[2]), 0L, 255L)), 255};
  }
  static const std::map<std::string, Rgba, std::less<>> kNames = {
      {"black", {0, 0, 0, 255}},        {"white", {255, 255, 255, 255}},  {"red", {255, 0, 0, 255}},
      {"green", {0, 128, 0, 255}},      {"blue", {0, 0, 255, 255}},       {"yellow", {255, 255, 0, 255}},
      {"cyan", {0, 255, 255, 255}},     {"aqua", {0, 255, 255, 255}},     {"magenta", {255, 0, 255, 255}},
      {"fuchsia", {255, 0, 255, 255}},  {"gray", {128, 128, 128, 255}},   {"grey", {128, 128, 128, 255}},
      {"silver", {192, 192, 192, 255}}, {"maroon", {128, 0, 0, 255}},     {"olive", {128, 128, 0, 255}},
      {"lime", {0, 255, 0, 255}},       {"teal", {0, 128, 128, 255}},     {"navy", {0, 0, 128, 255}},
      {"purple", {128, 0, 128, 255}},   {"orange", {255, 165, 0, 255}},   {"brown", {165, 42, 42, 255}},
      {"pink", {255, 192, 203, 255}},   {"gold", {255, 215, 0, 255}},     {"violet", {238, 130, 238, 255}},
      {"indigo", {75, 0, 130, 255}},    {"beige", {245, 245, 220, 255}},  {"tan", {210, 180, 140, 255}},
      {"coral", {255, 127, 80, 255}},   {"salmon", {250, 128, 114, 255}}, {"khaki", {240, 230, 140, 255}},
      {"crimson", {220, 20, 60, 255}},  {"turquoise", {64, 224, 208, 255}}};
  if (auto it = kNames.find(s); it != kNames.end()) return it->second;
  *ok = false;
  return std::nullopt;
}

// A null error pointer is allowed and just loses the message. On failure nothing is returned, not
// even the shapes read so far.
std::optional<SvgDocument> ParseSvg(std::string_view text, double tolerance, std::string* error) {
  std::string err;
  XmlReader xml(text);
  std::unique_ptr<Element> root = xml.Parse(err);
  auto fail = [&](std::string why) -> std::optional<SvgDocument> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!root) return fail("XML: " + err);
  if (root->name != "svg") return fail("the root element is <" + root->name + ">, not <svg>");

  SvgDocument doc;
  Affine m;
  // A viewBox takes precedence, and width and height are then not read; the shapes stay in viewBox
  // units.
  if (const std::string* vb = root->Attr("viewBox")) {
    Scanner sc(*vb);
    double v[4];
    for (double& x : v)
      if (!sc.Number(x)) return fail("bad viewBox");
    if (v[2] <= 0 || v[3] <= 0) return fail("empty viewBox");
    doc.viewX = v[0];
    doc.viewY = v[1];
    doc.viewWidth = v[2];
    doc.viewHeight = v[3];
  } else {
    doc.viewWidth = Length(root->Attr("width"), 0);
    doc.viewHeight = Length(root->Attr("height"), 0);
    if (doc.viewWidth <= 0 || doc.viewHeight <= 0) return fail("the svg has neither a viewBox nor a size");
  }
  // The tolerance comes in as a fraction of the longer side of the view: 0.001 on a 200 by 100
  // drawing allows an error of 0.2 units.
  const double tol = std::max(1e-9, tolerance * std::max(doc.viewWidth, doc.viewHeight));
  Builder b(doc, tol);
  Style style;
  // The root's own attributes apply to everything inside it.
  Element rootAsGroup;
  rootAsGroup.name = "g";
  rootAsGroup.attributes = root->attributes;
  // The children are moved, not copied, so root is left without them and the tree must be walked
  // through rootAsGroup.
  rootAsGroup.children = std::move(root->children);
  if (!b.Walk(rootAsGroup, m, style, err)) return fail(err);
  doc.warnings = std::move(b.m_warnings);
  return doc;
}

}  // namespace kit
