// The binding table, without a JVM or an isolate: lookups by name and the
// hash.

#include <gtest/gtest.h>

#include <string>

#include "ModuleFacts.h"
#include "bootstrap/TiModuleBindings.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace {

using titanium::bindings::BindEntry;
using titanium::bindings::TiModuleBindings;
using com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;
using titanium::testing::kModuleBindingName;
using titanium::testing::kViewBindingName;

// The function pointers themselves are compared, so a record with the right name but another
// class's bind or dispose fails here.
TEST(LookupTable, RecordsCarryTheClassesBindAndDisposeFunctions) {
  BindEntry* module = TiModuleBindings::lookupGeneratedInit(kModuleBindingName, 0);
  BindEntry* view = TiModuleBindings::lookupGeneratedInit(kViewBindingName, 0);
  // These assertions end the test on a null record, before the lines below dereference it.
  ASSERT_NE(module, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(module->bind, &VelmoraTitaniumDataCaptureCoreModule::bindProxy);
  EXPECT_EQ(module->dispose, &VelmoraTitaniumDataCaptureCoreModule::dispose);
  EXPECT_EQ(view->bind, &TitaniumDataCaptureViewProxy::bindProxy);
  EXPECT_EQ(view->dispose, &TitaniumDataCaptureViewProxy::dispose);
}

struct LookupCase {
  std::string name;
  unsigned int length;
  const char* expected;  // binding name found, or null
};

// The length argument has no say in the search: a full name is found with 0, 5, its own size or
// 1000. The misses show it too: module + "x" with the shorter name's length would match if just
// that many characters were compared, and so would the 20-character prefix of the view name.
TEST(LookupTable, FindsExactlyTheTwoClassBindingsWhateverTheLength) {
  const std::string module = kModuleBindingName;
  const std::string view = kViewBindingName;
  const LookupCase cases[] = {
      {module, 0, kModuleBindingName},
      {module, 5, kModuleBindingName},
      {module, static_cast<unsigned>(module.size()), kModuleBindingName},
      {module, 1000, kModuleBindingName},
      {view, 0, kViewBindingName},
      {view, 5, kViewBindingName},
      {view, static_cast<unsigned>(view.size()), kViewBindingName},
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

// The string holds the view name, a NUL and four more characters, and its size counts them all.
// The lookup receives a char pointer and stops at the NUL, so neither the tail nor the larger
// length matters.
TEST(LookupTable, ANameEndsAtItsNul) {
  const std::string withTail = std::string(kViewBindingName) + '\0' + "tail";
  BindEntry* entry = TiModuleBindings::lookupGeneratedInit(
      withTail.c_str(), static_cast<unsigned>(withTail.size()));
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, kViewBindingName);
}

// An empty name gives the starting value untouched. Each byte is XORed in and the result
// multiplied: for "a", 0x811c9dc5 becomes 0x811c9da4 and then 0xe40c292c. Sign extension makes no
// difference below 0x80, so ASCII names hash as in plain FNV-1a.
TEST(LookupHash, IsFnv1aWithSignExtendedBytes) {
  const titanium::bindings::Hash hash;
  EXPECT_EQ(hash(""), 2166136261u);
  EXPECT_EQ(hash("a"), 0xe40c292cu);
  EXPECT_EQ(hash("foobar"), 0xbf9cf968u);
  EXPECT_EQ(hash("com.velmora.ti.datacapture.core"), 0x4319e7f0u);
  // 0xE9 is XORed as 0xFFFFFFE9; unsigned FNV-1a would give 0x6c0b6c44.
  EXPECT_EQ(hash("\xe9"), 0xebf38b44u);
}

}  // namespace
