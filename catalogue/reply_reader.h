#pragma once
// Reads a catalogue reply with simdjson's On-Demand interface without
// building the outer objects: the records object of a large reply holds tens
// of thousands of members, and the ordered JSON object would look each one up
// linearly on insertion. The values are those the JSON library's parser
// gives: integers as signed, else unsigned, else floating point; invalid
// UTF-8 is an error; of members with the same name the last value wins, in
// the place of the first.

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

}  // namespace catalogue
