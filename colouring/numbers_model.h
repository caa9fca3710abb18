#pragma once
// The numbers file of a picture: where each piece's number sits and how
// large it is. Stored as a record file whose root is a NumbersModel; keyed
// by piece index.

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

  core::OrderedMap<std::int32_t, std::shared_ptr<NumberModel>> Numbers;

  template <class V>
  void Members(V& v) {
    v("Numbers", Numbers);
  }
};

}  // namespace colouring
