#pragma once
// NuveTextWithLinks: a message with named links, read from JSON:
//   {"message": "... Privacy Policy ...", "urls": [{"key": "Privacy Policy", "value": "Privacy Policy"}]}
// Each url's value (trimmed) names the words of the message that form its
// link; the words are matched as written (their first occurrence), never as
// a pattern.

#include <string>
#include <vector>

namespace platform {

struct NuveUrl {
  std::string key;    // the link's id
  std::string value;  // the words of the message that form the link
};

class NuveTextWithLinks {
 public:
  std::string message;
  std::vector<NuveUrl> urls;

  // Reads the JSON form; an empty message and no urls (logged) for text
  // that is not such an object.
  static NuveTextWithLinks FromJson(const std::string& json);

  // The keys of the urls, in order.
  std::vector<std::string> Urls() const;
  // The message with each url's first occurrence wrapped as "<a>{0}</a>".
  std::string Message() const;
  // The message with each url's first occurrence made a rich-text link:
  // <link="key"><color=#00aeef>value</color></link>.
  std::string TextWithUrls() const;
};

}  // namespace platform
