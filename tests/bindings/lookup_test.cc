// The binding table, without a JVM or an isolate: lookups by name, the hash,
// and the first lookup racing from several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bootstrap/TiModuleBindings.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace {

using titanium::bindings::BindEntry;
using titanium::bindings::TiModuleBindings;
using com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;

// These names are spelled out with dots, as callers of getBinding pass them; the slashed form in
// shared/ModuleNames.h is for finding the Java class.
constexpr char kModuleName[] =
    "com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule";
constexpr char kViewName[] =
    "com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy";

// Must run first in this process: nothing may have built the table yet.
TEST(LookupTable, FirstLookupFromManyThreadsBuildsOneTable) {
  constexpr int kThreads = 8;
  // Together these two flags form a start gate: each thread reports in and then spins, and the
  // main thread opens the gate once all eight are waiting. Without it the first thread could
  // finish its lookup before the last one exists, and nothing would race.
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  // Each thread writes only its own slot, so the vector needs no lock; the joins make the writes
  // visible to the checks below.
  std::vector<BindEntry*> found(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value, because the loop changes i while the threads are running.
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (!go.load()) {
      }
      found[i] = TiModuleBindings::lookupGeneratedInit(
          i % 2 == 0 ? kModuleName : kViewName, 0);
    });
  }
  while (ready.load() < kThreads) {
  }
  go.store(true);
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(found[i], nullptr) << "thread " << i;
    EXPECT_STREQ(found[i]->name, i % 2 == 0 ? kModuleName : kViewName);
    // Even slots looked up the module and odd ones the view, so slot 5 is compared with slot 1.
    // Comparing addresses instead of names is what shows a single table: a second one would hold
    // equal names at other addresses.
    EXPECT_EQ(found[i], found[i % 2]) << "thread " << i;
  }
  EXPECT_NE(found[0], found[1]);
}

TEST(LookupTable, RecordsCarryTheClassesBindAndDisposeFunctions) {
  BindEntry* module = TiModuleBindings::lookupGeneratedInit(kModuleName, 0);
  BindEntry* view = TiModuleBindings::lookupGeneratedInit(kViewName, 0);
  ASSERT_NE(module, nullptr);
  ASSERT_NE(view, nullptr);
  // The record must point at the class's own static functions, since its function pointers are all
  // that ties a name to a class.
  EXPECT_EQ(module->bind, &VelmoraTitaniumDataCaptureCoreModule::bindProxy);
  EXPECT_EQ(module->dispose, &VelmoraTitaniumDataCaptureCoreModule::dispose);
  EXPECT_EQ(view->bind, &TitaniumDataCaptureViewProxy::bindProxy);
  EXPECT_EQ(view->dispose, &TitaniumDataCaptureViewProxy::dispose);
}

// One lookup: the name, the length passed along with it, which need not match the name, and the
// expected result.
struct LookupCase {
  std::string name;
  unsigned int length;
  const char* expected;  // binding name found, or null
};

TEST(LookupTable, FindsExactlyTheTwoClassBindingsWhateverTheLength) {
  const std::string module = kModuleName;
  const std::string view = kViewName;
  // The lengths 0, 5 and 1000 are wrong for both names and still find them, so the name alone
  // decides. The opposite holds for the module name plus "x" passed with the shorter length, and
  // for the 20-character prefix passed with 20: a lookup that compared only that many characters
  // would accept both.
  const LookupCase cases[] = {
      {module, 0, kModuleName},
      {module, 5, kModuleName},
      {module, static_cast<unsigned>(module.size()), kModuleName},
      {module, 1000, kModuleName},
      {view, 0, kViewName},
      {view, 5, kViewName},
      {view, static_cast<unsigned>(view.size()), kViewName},
      // The bootstrap binding is the runtime's, reached by module id only.
      {"com.velmora.ti.datacapture.core", 31, nullptr},
      {"", 0, nullptr},
      // Case, one character more or less, a prefix (also with its length).
      {"com.velmora.ti.datacapture.core.velmoraTitaniumDataCaptureCoreModule", 0, nullptr},
      {"COM.VELMORA.TI.DATACAPTURE.CORE.UI.TITANIUMDATACAPTUREVIEWPROXY", 0, nullptr},
      {module + "x", static_cast<unsigned>(module.size()), nullptr},
      {module.substr(0, module.size() - 1), 0, nullptr},
      {view.substr(0, 20), 20, nullptr},
      {"com.velmora.ti.datacapture.core.ui", 34, nullptr},
      {"TitaniumDataCaptureViewProxy", 0, nullptr},
  };
  for (const LookupCase& c : cases) {
    BindEntry* entry = TiModuleBindings::lookupGeneratedInit(c.name.c_str(), c.length);
    if (c.expected == nullptr) {
      EXPECT_EQ(entry, nullptr) << '"' << c.name << "\" length " << c.length;
    } else {
      ASSERT_NE(entry, nullptr) << '"' << c.name << "\" length " << c.length;
      EXPECT_STREQ(entry->name, c.expected);
    }
  }
}

TEST(LookupTable, ANameEndsAtItsNul) {
  // A std::string keeps the NUL and counts the tail, so the size passed below is five more than
  // the view name's length. The lookup reads the pointer as a C string and stops at the NUL, which
  // is why getBinding must deal with such names before it trusts a hit.
  const std::string withTail = std::string(kViewName) + '\0' + "tail";
  BindEntry* entry = TiModuleBindings::lookupGeneratedInit(
      withTail.c_str(), static_cast<unsigned>(withTail.size()));
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, kViewName);
}

TEST(LookupHash, IsFnv1aWithSignExtendedBytes) {
  const titanium::bindings::Hash hash;
  // With no bytes to mix in, the result is FNV-1a's 32-bit starting value. Each byte is then XORed
  // in before the multiplication, so "a" gives (2166136261 ^ 0x61) * 16777619, cut to 32 bits,
  // which is 0xe40c292c.
  EXPECT_EQ(hash(""), 2166136261u);
  EXPECT_EQ(hash("a"), 0xe40c292cu);
  EXPECT_EQ(hash("foobar"), 0xbf9cf968u);
  EXPECT_EQ(hash("com.velmora.ti.datacapture.core"), 0x4319e7f0u);
  // 0xE9 is XORed as 0xFFFFFFE9; unsigned FNV-1a would give 0x6c0b6c44.
  EXPECT_EQ(hash("\xe9"), 0xebf38b44u);
}

}  // namespace
