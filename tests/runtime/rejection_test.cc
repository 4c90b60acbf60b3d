// Promises rejected with no handler: the Runtime keeps them until a handler
// comes or the host takes them, with where they were rejected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeTest.h"

namespace titanium {
namespace testing {
namespace {

class RejectionTest : public RuntimeTest {
 protected:
  // "<String(reason)> @ <where>" for every rejection left, oldest first.
  std::vector<std::string> TakeAll() {
    std::vector<std::string> taken;
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> reason;
    std::string where;
    while (runtime().takeUnhandledRejection(&reason, &where)) {
      taken.push_back(Str(reason) + " @ " + where);
    }
    return taken;
  }
};

TEST_F(RejectionTest, RejectionsWithoutAHandlerAreKeptForTheHost) {
  struct Case {
    const char* source;
    std::vector<std::string> taken;
  };
  const Case cases[] = {
      {"Promise.reject(new Error('x'));", {"Error: x @ <test>:1"}},
      {"\n(async function () {\n  throw new Error('in async');\n})();",
       {"Error: in async @ <test>:3"}},
      {"Promise.reject(42);", {"42 @ <test>:1"}},
      {"Promise.resolve().then(() => { throw new Error('in then'); });",
       {"Error: in then @ <test>:1"}},
      // A value that is no Error, thrown in a microtask: V8 has unwound the
      // frame that threw by the time the promise is rejected.
      {"Promise.resolve().then(() => { throw 'no position'; });", {"no position @ "}},
      {"Promise.reject(1);\nPromise.reject(2);", {"1 @ <test>:1", "2 @ <test>:2"}},
      // Handled at once, or later in the same turn.
      {"Promise.reject(new Error('seen')).catch(() => {});", {}},
      {"var p = Promise.reject(3); p.then(null, () => {});", {}},
      {"new Promise((resolve, reject) => reject(4)).finally(() => {}).catch(() => {});", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    RunJS(c.source);
    EXPECT_EQ(TakeAll(), c.taken);
  }
}

TEST_F(RejectionTest, AHandlerThatComesBeforeTheHostLooksTakesTheRejectionAway) {
  RunJS("var kept = Promise.reject(new Error('kept'));");
  RunJS("kept.catch(() => {});");
  EXPECT_TRUE(TakeAll().empty());
}

// Handlers added late to many rejections (Promise.allSettled over calls that
// failed at once) take exactly theirs away, in any order, and what is left
// is told oldest first. (Each lookup is indexed: 30,000 took seconds when
// every handler scanned the whole list.)
TEST_F(RejectionTest, ManyLateHandlersTakeAwayExactlyTheirRejections) {
  RunJS(
      "var failed = [];"
      "for (var i = 0; i < 30000; i++) failed.push(Promise.reject(new Error('call ' + i)));");
  RunJS(
      "for (var i = failed.length - 1; i >= 0; i--) {"
      "  if (i !== 7 && i !== 29999) failed[i].catch(() => {});"
      "}");
  const std::vector<std::string> left = TakeAll();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].substr(0, 13), "Error: call 7");
  EXPECT_EQ(left[1].substr(0, 17), "Error: call 29999");
}

}  // namespace
}  // namespace testing
}  // namespace titanium
