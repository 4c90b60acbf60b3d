// One asynchronous answer at a time from another thread to JavaScript, timed
// from the send to the run: on the bridge, a Java thread of the module's
// takes the time (System.nanoTime) and calls KrollFunction.callAsync, and
// the host's loop runs the callback; on the floor, a native thread takes the
// time, puts it in a queue and wakes a libuv loop of its own on the
// JavaScript thread with uv_async_send, and that loop takes it and calls the
// function. The callback reads the
// same monotonic clock. Both chain their answers in the same JavaScript, and
// take turns a block at a time, as the pairs do.

#include "AsyncAnswer.h"

#include <uv.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bench.h"
#include "titanium/host/EventLoop.h"

namespace bench {

namespace {

constexpr int kAnswersPerBlock = 100;

// The floor's loop, its answering thread and the function in flight.
struct Floor {
  uv_loop_t loop;
  uv_async_t answered;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable asked;
  bool request = false;
  bool quit = false;
  std::deque<double> answers;  // the send times, under the mutex
  v8::Global<v8::Function> pending;
};

double nowNs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

void now(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(nowNs());
}

Floor* floor = nullptr;

void floorAsk(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 1 || !info[0]->IsFunction()) return;
  floor->pending.Reset(info.GetIsolate(), info[0].As<v8::Function>());
  uv_ref(reinterpret_cast<uv_handle_t*>(&floor->answered));  // an answer is awaited
  {
    std::lock_guard<std::mutex> lock(floor->mutex);
    floor->request = true;
  }
  floor->asked.notify_one();
}

void floorAnswered(uv_async_t*) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  uv_unref(reinterpret_cast<uv_handle_t*>(&floor->answered));
  v8::Local<v8::Function> function = floor->pending.Get(isolate);
  floor->pending.Reset();
  v8::TryCatch tryCatch(isolate);
  double at;
  {
    std::lock_guard<std::mutex> lock(floor->mutex);
    at = floor->answers.front();
    floor->answers.pop_front();
  }
  v8::Local<v8::Value> sent = v8::Number::New(isolate, at);
  static_cast<void>(function->Call(isolate->GetCurrentContext(), v8::Undefined(isolate), 1, &sent));
  if (tryCatch.HasCaught()) fail("async answer floor: " + describeException(tryCatch));
}

void floorThread() {
  std::unique_lock<std::mutex> lock(floor->mutex);
  while (true) {
    floor->asked.wait(lock, [] { return floor->request || floor->quit; });
    if (floor->quit) return;
    floor->request = false;
    // What any answer with a value does: into a queue, then the wake-up.
    floor->answers.push_back(nowNs());
    lock.unlock();
    uv_async_send(&floor->answered);
    lock.lock();
  }
}

// The chain both sides run: `ask(answer)` for each answer, each answer's
// time from its send summed into `answers.ns`, the answers counted.
const char kChain[] =
    "(function (ask, answers, keepAlive, now) {\n"
    "  return function (n) {\n"
    "    let left = n;\n"
    "    const alive = keepAlive ? setInterval(function () {}, 1e6) : 0;\n"
    "    answers.ns = 0;\n"
    "    function answer(sent) {\n"
    "      answers.ns += now() - sent;\n"
    "      if (--left > 0) return ask(answer);\n"
    "      answers.count += n;\n"
    "      if (keepAlive) clearInterval(alive);\n"
    "    }\n"
    "    ask(answer);\n"
    "  };\n"
    "})";

struct Chain {
  v8::Global<v8::Function> start;
  v8::Global<v8::Object> answers;
  double expected = 0;
};

Chain bridgeChain, floorChain;

bool makeChain(Chain* chain, v8::Local<v8::Value> ask, bool keepAlive, const std::string& name) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Value> factory;
  if (!world.runtime->run(kChain, "ti-bench " + name).ToLocal(&factory)) {
    fail(name + ": " + describeException(tryCatch));
    return false;
  }
  v8::Local<v8::Object> answers = v8::Object::New(isolate);
  static_cast<void>(answers->Set(context, v8String("count"), v8::Integer::New(isolate, 0)));
  v8::Local<v8::Function> clock;
  if (!v8::Function::New(context, now).ToLocal(&clock)) return false;
  v8::Local<v8::Value> args[] = {ask, answers, v8::Boolean::New(isolate, keepAlive), clock};
  v8::Local<v8::Value> start;
  if (!factory.As<v8::Function>()->Call(context, v8::Undefined(isolate), 4, args).ToLocal(&start)) {
    fail(name + ": " + describeException(tryCatch));
    return false;
  }
  chain->start.Reset(isolate, start.As<v8::Function>());
  chain->answers.Reset(isolate, answers);
  return true;
}

// Starts a block of answers and runs `loop` until the chain has ended; the
// mean time from send to run in ns, or -1 when not every answer came.
double runChain(Chain* chain, const std::function<void()>& loop) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Value> n = v8::Integer::New(isolate, kAnswersPerBlock);
  if (chain->start.Get(isolate)->Call(context, v8::Undefined(isolate), 1, &n).IsEmpty()) {
    fail("async answer: " + describeException(tryCatch));
    return -1;
  }
  loop();
  chain->expected += kAnswersPerBlock;
  v8::Local<v8::Object> answers = chain->answers.Get(isolate);
  v8::Local<v8::Value> count, ns;
  if (!answers->Get(context, v8String("count")).ToLocal(&count) ||
      count->NumberValue(context).FromMaybe(-1) != chain->expected ||
      !answers->Get(context, v8String("ns")).ToLocal(&ns)) {
    return -1;
  }
  return ns->NumberValue(context).FromMaybe(-1) / kAnswersPerBlock;
}

double bridgeBlock() {
  return runChain(&bridgeChain, [] {
    titanium::host::LoopSettings settings;
    settings.uncaught = [](const titanium::host::Uncaught&) {
      fail("async answer bridge: a callback threw");
      return false;
    };
    titanium::host::EventLoop::run(*world.runtime, settings);
  });
}

double floorBlock() {
  return runChain(&floorChain, [] { uv_run(&floor->loop, UV_RUN_DEFAULT); });
}

}  // namespace

void registerAsyncAnswer() {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();

  floor = new Floor;
  uv_loop_init(&floor->loop);
  uv_async_init(&floor->loop, &floor->answered, floorAnswered);
  uv_unref(reinterpret_cast<uv_handle_t*>(&floor->answered));
  floor->thread = std::thread(floorThread);

  // The bridge: the benchmark's module hands the callback of
  // updateContextFromJson to its answering thread.
  v8::Local<v8::Value> bridgeAsk;
  v8::TryCatch tryCatch(isolate);
  if (!world.runtime
           ->run("(function (m) { return function (answer) { m.updateContextFromJson('{}', answer); }; })",
                 "ti-bench async answer ask")
           .ToLocal(&bridgeAsk)) {
    fail("async answer: " + describeException(tryCatch));
    return;
  }
  v8::Local<v8::Value> module = world.module.Get(isolate);
  if (!bridgeAsk.As<v8::Function>()->Call(context, v8::Undefined(isolate), 1, &module).ToLocal(&bridgeAsk)) {
    fail("async answer: " + describeException(tryCatch));
    return;
  }
  v8::Local<v8::Function> floorAskFunction;
  if (!v8::Function::New(context, floorAsk).ToLocal(&floorAskFunction)) return;
  // The host's loop ends when nothing keeps it alive: the chain keeps it
  // alive with a timer while the Java thread (a daemon) holds the callback.
  if (!makeChain(&bridgeChain, bridgeAsk, true, "async answer bridge") ||
      !makeChain(&floorChain, floorAskFunction, false, "async answer floor")) {
    return;
  }

  // Taking turns as the pairs do (Bench.h): the ratio is the median of the
  // per-round ratios.
  addFigures("one async answer from another thread (send to run)", [] {
    std::map<std::string, double> figures;
    const int rounds = world.smoke ? 3 : 301;
    std::vector<double> bridge, floorTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
      double sides[2];
      for (int k = 0; k < 2; ++k) {
        const int side = (k + round) % 2;
        sides[side] = side == 0 ? bridgeBlock() : floorBlock();
      }
      if (sides[0] < 0 || sides[1] < 0) {
        fail("async answer: an answer did not come");
        return figures;
      }
      bridge.push_back(sides[0]);
      floorTimes.push_back(sides[1]);
      ratios.push_back(sides[0] / sides[1]);
    }
    figures["bridge_ns"] = median(bridge);
    figures["floor_ns"] = median(floorTimes);
    figures["ratio"] = median(ratios);
    return figures;
  });
}

void disposeAsyncAnswer() {
  bridgeChain.start.Reset();
  bridgeChain.answers.Reset();
  floorChain.start.Reset();
  floorChain.answers.Reset();
  if (floor == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(floor->mutex);
    floor->quit = true;
  }
  floor->asked.notify_one();
  floor->thread.join();
  floor->pending.Reset();
  uv_close(reinterpret_cast<uv_handle_t*>(&floor->answered), nullptr);
  uv_run(&floor->loop, UV_RUN_DEFAULT);
  uv_loop_close(&floor->loop);
  delete floor;
  floor = nullptr;
}

}  // namespace bench
