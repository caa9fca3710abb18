#pragma once
// The canonical JSON dump of a record-file message: its object graph as the
// class library would rebuild it, and the class layouts it declares. The
// form is fixed to the character (indentation, member order, number forms),
// so two dumps compare as text.
//
//   {"root": GRAPH, "layouts": [{"class", "library", "members": [[name, type]]}]}
//
// Lists, dictionaries and key-value pairs show by content; an object reached
// more than once carries "$id" where it is first printed and is {"$ref": n}
// after; a primitive in a slot of type object shows its type.

#include <span>
#include <string>

#include "core/serialization/nrbf_message.h"

namespace Serialization::nrbf {

// Dumps a parsed message. Throws FormatError for what the class library
// would not rebuild (a list whose size passes its items, a dictionary key
// that is null or there twice, ...).
std::string Dump(const Message& message, Budget& budget, const ReadLimits& limits = {});

// Parses strictly (nothing may follow MessageEnd) and dumps, within the
// reader's allowance: 32 bytes per input byte plus 1 MiB.
std::string DumpBytes(std::span<const std::uint8_t> data);

// Numbers as the dump prints them: the shortest of 7 or 9 significant digits
// that reads back (floats), of 15 or 17 (doubles).
std::string FormatSingle(float value);
std::string FormatDouble(double value);

}  // namespace Serialization::nrbf
