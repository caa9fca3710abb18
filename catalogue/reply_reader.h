#pragma once
// Reads a catalogue reply with simdjson's On-Demand interface without
// building the outer objects: the records object of a large reply holds tens
// of thousands of members, and the ordered JSON object would look each one up
// linearly on insertion. The values are those the JSON library's parser
// gives: integers as signed, else unsigned, else floating point; invalid
// UTF-8 is an error; of members with the same name the last value wins, in
// the place of the first.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/image_info.h"

namespace catalogue {

struct CatalogueReply {
  bool rootIsObject = false;
  // Members of the root but "images", in order.
  std::vector<std::pair<std::string, Json>> rootMembers;
  bool hasImages = false;        // the root had "images"
  bool imagesIsObject = false;   // ... and it was an object
  std::vector<std::pair<std::string, Json>> imageMembers;
};

// Throws std::runtime_error on malformed JSON.
CatalogueReply ReadCatalogueReply(std::string_view text);

// Called with each member of the "images" object as soon as it is read; the
// value may be taken from, and is reused for the next member. A name that
// comes again is handed again: its last value is the member's value.
using ReplyRecordSink = std::function<void(const std::string& name, Json& value)>;

// The same, handing the members of the "images" object to `onImage` instead
// of keeping them (imageMembers stays empty). A parse error may come after
// some members were handed over.
CatalogueReply ReadCatalogueReply(std::string_view text, const ReplyRecordSink& onImage);

// Called with each record candidate of a reply (the members of "images",
// or of the root when it has none) as soon as it is read: the members the
// record's reading rules read, or null for a member that is not an object.
// The record is reused for the next candidate; a name that comes again is
// handed again.
using ReplyRecordReader = std::function<void(std::string_view name, ReplyRecord* record)>;

// The reply's records without building their JSON values (rootMembers and
// imageMembers stay empty). Throws std::runtime_error on malformed JSON,
// possibly after some records were handed over.
CatalogueReply ReadCatalogueRecords(std::string_view text, const ReplyRecordReader& onRecord);

// Bytes the reader may read past the end of a text it reads in place.
inline constexpr std::size_t kReplyPadding = 64;

// A reply body with room for kReplyPadding bytes after it, so the reader
// reads it where it is instead of copying it first.
class ReplyBuffer {
 public:
  // Makes the room, copying the body only when its capacity lacks it. The
  // text is the body's `length` bytes from `offset` (cut to the body).
  explicit ReplyBuffer(std::string body, std::size_t offset = 0, std::size_t length = std::string::npos);
  std::string_view Text() const { return std::string_view(m_body).substr(m_offset, m_length); }
  // The bytes that may be read from the text's start.
  std::size_t Readable() const { return m_body.capacity() - m_offset; }

 private:
  std::string m_body;
  std::size_t m_offset = 0;
  std::size_t m_length = 0;
};

// The same, reading the body in place.
CatalogueReply ReadCatalogueRecords(const ReplyBuffer& reply, const ReplyRecordReader& onRecord);

}  // namespace catalogue
