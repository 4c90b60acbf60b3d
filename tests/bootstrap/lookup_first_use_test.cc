// The binding table's first lookups, made by several threads at once. This
// executable holds nothing else, so that no lookup has built the table
// before them.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ModuleFacts.h"
#include "bootstrap/TiModuleBindings.h"

namespace {

using titanium::bindings::BindEntry;
using titanium::bindings::TiModuleBindings;
using titanium::testing::kModuleBindingName;
using titanium::testing::kViewBindingName;

TEST(LookupTableFirstUse, LookupsRacingToBuildTheTableEachFindTheirRecord) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<BindEntry*> found(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (!go.load()) {
      }
      found[i] = TiModuleBindings::lookupGeneratedInit(
          i % 2 == 0 ? kModuleBindingName : kViewBindingName, 0);
    });
  }
  while (ready.load() < kThreads) {
  }
  go.store(true);
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(found[i], nullptr) << "thread " << i;
    EXPECT_STREQ(found[i]->name, i % 2 == 0 ? kModuleBindingName : kViewBindingName);
    EXPECT_EQ(found[i], found[i % 2]) << "thread " << i;
  }
  EXPECT_NE(found[0], found[1]);
}

}  // namespace
