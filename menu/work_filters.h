#pragma once
// Work filters: which catalogue pictures a library page shows, and in which
// order. A filter takes the catalogue's pictures in catalogue order and
// returns a new list in display order; the input is not changed. Filters
// hold no state. Main thread only; the works filters resume there after
// each look-up in the saved-works index.

#include <cstdint>
#include <memory>
#include <vector>

#include "catalogue/image_info.h"
#include "engine/task.h"
#include "menu/models_scroll.h"

namespace menu {

using ImageList = std::vector<catalogue::ImageInfoPtr>;

class IFilter {
 public:
  virtual ~IFilter() = default;
  virtual engine::Task<ImageList> Filter(ImageList list) = 0;
};
using IFilterPtr = std::shared_ptr<IFilter>;

// Orders tick counts from the largest to the smallest.
struct DescendedDateComparer {
  bool operator()(std::int64_t a, std::int64_t b) const { return b < a; }
};

// The new page and the default: pictures that are not daily, bonus ones only
// once opened; completed ones dropped while they are hidden; catalogue order.
class FilterOfWorksAll : public IFilter {
 public:
  engine::Task<ImageList> Filter(ImageList list) override;
};

// Neither daily nor bonus, most popular first (ties keep catalogue order);
// completed ones dropped while they are hidden.
class FilterOfWorksPopular : public IFilter {
 public:
  engine::Task<ImageList> Filter(ImageList list) override;
};

// Opened bonus pictures; completed ones dropped while they are hidden;
// catalogue order.
class FilterOfBonusWorks : public IFilter {
 public:
  engine::Task<ImageList> Filter(ImageList list) override;
};

// Every daily picture (today's and later ones too), latest date first (ties
// keep catalogue order). A picture key is listed once, and of
// the pictures dated today only the first (the one today's banner shows).
class FilterOfWorksDaily : public IFilter {
 public:
  engine::Task<ImageList> Filter(ImageList list) override;
};

// Every begun work, the most recently saved first. Works saved with the same
// time stamp are told apart by bumping the later one (in catalogue order) by
// one tick, in its index entry too.
class FilterOfWorksAllMyWorks : public IFilter {
 public:
  engine::Task<ImageList> Filter(ImageList list) override;

 protected:
  // The in-progress page leaves completed works out.
  virtual bool SkipCompleted() const { return false; }
};

// Begun works that are not completed, the most recently saved first.
class FilterOfWorksInProgress : public FilterOfWorksAllMyWorks {
 protected:
  bool SkipCompleted() const override { return true; }
};

class Filters {
 public:
  // A new filter for a page type (FilterOfWorksAll for Undefined, New and
  // any value out of range).
  static IFilterPtr GetFilterForType(ModelsScroll::Types type);
};

}  // namespace menu
