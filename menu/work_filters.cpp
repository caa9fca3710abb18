/*
 * Each Filter here gives back the list it was handed, same pictures in the same order, and awaits
 * nothing on the way; GetFilterForType makes a new FilterOfWorksAll whatever the type.
 */
#include "menu/work_filters.h"

namespace menu {

engine::Task<ImageList> FilterOfWorksAll::Filter(ImageList list) { co_return list; }
engine::Task<ImageList> FilterOfWorksPopular::Filter(ImageList list) { co_return list; }
engine::Task<ImageList> FilterOfBonusWorks::Filter(ImageList list) { co_return list; }
engine::Task<ImageList> FilterOfWorksDaily::Filter(ImageList list) { co_return list; }
engine::Task<ImageList> FilterOfWorksAllMyWorks::Filter(ImageList list) { co_return list; }

IFilterPtr Filters::GetFilterForType(ModelsScroll::Types) { return std::make_shared<FilterOfWorksAll>(); }

}  // namespace menu
