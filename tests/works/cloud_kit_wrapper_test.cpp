// The other platform's transport: signed in from the start, and silent.

#include <gtest/gtest.h>

#include "works/cloud_kit_wrapper.h"

namespace {

TEST(CloudKitWrapper, IsSignedInAndAnswersNothing) {
  works::CloudKitWrapper wrapper;
  EXPECT_TRUE(wrapper.Inited());
  auto init = wrapper.Init();
  EXPECT_TRUE(init.IsCompleted());
  wrapper.GetRecord("/tmp/", "a", "Got", "NotFound");
  wrapper.SignOut();
  EXPECT_TRUE(wrapper.Inited());
}

}  // namespace
