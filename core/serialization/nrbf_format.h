#pragma once
// Record file format: the codes of MS-NRBF, the .NET binary format for
// serialised object graphs, and the names our messages use.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Serialization::nrbf {

enum class RecordType : std::uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

enum class ArrayShape : std::uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

// The library every record class of the app belongs to.
inline constexpr const char* kLibraryName =
    "ColoringRecords, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr const char* kLibrarySimpleName = "ColoringRecords";
// The class library itself: named in generic arguments, never declared.
inline constexpr const char* kSystemLibraryName =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Name of a primitive type as the class library spells it ("Int32"); null for
// codes that are not primitive types.
const char* PrimitiveName(PrimitiveType type);
// Bytes one value takes, or 0 when the size varies (Char, Decimal, String) or
// the code is no primitive.
int PrimitiveSize(PrimitiveType type);

// A malformed or unsupported message. `offset` is where reading stopped.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& what, std::int64_t offset = -1)
      : std::runtime_error(offset >= 0 ? what + " (at offset " + std::to_string(offset) + ")" : what) {}
};

}  // namespace Serialization::nrbf
