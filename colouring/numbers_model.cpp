/*
 * Checks the numbers read from a file and throws a format error at the first entry that breaks a
 * rule, which makes the read fail as a whole.
 */
#include "colouring/numbers_model.h"

#include <cmath>
#include <string>

#include "core/serialization/nrbf_format.h"

namespace colouring {

namespace {

bool InRange(float v, float low, float high) { return v >= low && v <= high; }  // false for NaN

}  // namespace

void NumbersModel::OnDeserialized() {
  using Serialization::nrbf::FormatError;
  // Exactly kMaxEntries entries still pass; one more is refused.
  if (Numbers.size() > kMaxEntries)
    throw FormatError("the numbers file holds " + std::to_string(Numbers.size()) + " entries, more than " +
                      std::to_string(kMaxEntries));
  for (const auto& [index, number] : Numbers) {
    const std::string at = "the number of piece " + std::to_string(index);
    if (index < 0) throw FormatError("the numbers file has a negative piece index " + std::to_string(index));
    // Has to come before the range checks, which read through the pointer.
    if (!number) throw FormatError(at + " is missing");
    if (!InRange(number->PositionX, -kMaxCoordinate, kMaxCoordinate) ||
        !InRange(number->PositionY, -kMaxCoordinate, kMaxCoordinate))
      throw FormatError(at + " lies out of range");
    // Zero is accepted as a scale; a negative value or NaN is not.
    if (!InRange(number->Scale, 0, kMaxCoordinate)) throw FormatError(at + " has a bad scale");
  }
}

}  // namespace colouring
