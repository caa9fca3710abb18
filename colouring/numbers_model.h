#pragma once
// The numbers file of a picture: where each piece's number sits and how
// large it is. Stored as a record file whose root is a NumbersModel; keyed
// by piece index. The file is downloaded content: a read that finds a
// negative or repeated key, a missing entry, a value out of range or more
// entries than a picture may have pieces fails as a whole (the picture then
// shows no numbers).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/ordered_map.h"

namespace colouring {

class NumbersModel {
 public:
  class NumberModel {
   public:
    static constexpr auto RecordName = "NumbersModel+NumberModel";

    float PositionX = 0;  // relative to the piece
    float PositionY = 0;
    float Scale = 0;
    std::int32_t Number = 0;  // stored, never shown (the colour's index decides)

    template <class V>
    void Members(V& v) {
      v("PositionX", PositionX);
      v("PositionY", PositionY);
      v("Scale", Scale);
      v("Number", Number);
    }
  };

  static constexpr auto RecordName = "NumbersModel";
  // As many as a picture package may hold objects.
  static constexpr std::size_t kMaxEntries = std::size_t(1) << 20;
  // Positions and sizes, in world units, as a package bounds its coordinates.
  static constexpr float kMaxCoordinate = 1.0e6f;

  core::OrderedMap<std::int32_t, std::shared_ptr<NumberModel>> Numbers;

  template <class V>
  void Members(V& v) {
    v("Numbers", Numbers);
  }
  // Throws a format error for a file that breaks the rules above.
  void OnDeserialized();
};

}  // namespace colouring
