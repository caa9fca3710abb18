#pragma once
// .NET type names as record files carry them, for example
// "System.Collections.Generic.List`1[[CloudWorkInfo, ColoringRecords, Version=0.0.0.0, ...]]"
// or "System.Byte[][]".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Serialization::nrbf {

struct TypeName {
  std::string name;              // full name without arguments: "System.Collections.Generic.List`1"
  std::vector<TypeName> args;    // generic arguments
  std::string assembly;          // "mscorlib, Version=..." when assembly-qualified
  std::vector<int> arrayRanks;   // one per array suffix, in order: "[]" is 1, "[,]" is 2
};

// Parses a type name; nullopt when it is not one.
std::optional<TypeName> ParseTypeName(std::string_view text);

// The name the dump shows: short names for types of the System and
// System.Collections.Generic namespaces ("Int32", "List<String>",
// "Dictionary<Int32,Single[]>"), full names for the others ("NumbersModel+NumberModel").
std::string DisplayName(const TypeName& type);
// The same from text; the text itself when it does not parse.
std::string DisplayName(std::string_view text);

// The name with every assembly's version, culture and key token removed, so
// names written against other builds of a library compare equal.
std::string NormalizeTypeName(std::string_view text);

}  // namespace Serialization::nrbf
