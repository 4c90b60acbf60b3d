#include "inspector/Inspector.h"

#include <v8-inspector.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "Utf8.h"
#include "inspector/InspectorServer.h"
#include "titanium/host/EventLoop.h"

namespace tihost {
namespace inspector {

namespace {

constexpr int kContextGroup = 1;

// UTF-8 of what the inspector hands out (Latin-1 or UTF-16).
std::string utf8(const v8_inspector::StringView& view) {
  if (!view.is8Bit()) return utf16ToUtf8(view.characters16(), view.length());
  std::string out;
  out.reserve(view.length());
  for (std::size_t i = 0; i < view.length(); ++i) appendUtf8(&out, view.characters8()[i]);
  return out;
}

// UTF-16 of a client's UTF-8 message (U+FFFD for what is not UTF-8).
std::u16string utf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    unsigned code = 0xFFFD;
    std::size_t length = 1;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead >> 5) == 6) {
      length = 2;
    } else if ((lead >> 4) == 14) {
      length = 3;
    } else if ((lead >> 3) == 30) {
      length = 4;
    }
    if (length > 1) {
      if (i + length > text.size()) {
        length = 1;
      } else {
        code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
          const unsigned char next = static_cast<unsigned char>(text[i + k]);
          if ((next >> 6) != 2) {
            code = 0xFFFD;
            length = k;
            break;
          }
          code = (code << 6) | (next & 0x3F);
        }
      }
    }
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

v8_inspector::StringView view(const std::string& latin) {
  return v8_inspector::StringView(reinterpret_cast<const uint8_t*>(latin.data()), latin.size());
}

// The file:// URL of an absolute path, with what a URL cannot hold escaped.
std::string fileUrl(const std::string& path) {
  std::string url = "file://";
  for (const char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || c == '%' || c == '#' || c == '?' || u >= 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      url += escaped;
    } else {
      url += c;
    }
  }
  return url;
}

class InspectorImpl final : public Inspector,
                            public v8_inspector::V8InspectorClient,
                            public v8_inspector::V8Inspector::Channel {
 public:
  InspectorImpl(titanium::host::Runtime& runtime, const InspectOptions& options)
      : runtime_(runtime), options_(options), isolate_(runtime.isolate()) {}

  ~InspectorImpl() override {
    finish();
    titanium::host::EventLoop::removeStopHook(stopHook_);
  }

  bool start(const std::string& scriptPath, std::string* error) {
    // A signal or the time limit wakes every wait of the debugger's: for a
    // client, while paused, for the disconnect.
    stopHook_ = titanium::host::EventLoop::onStop([this] {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
      }
      ready_.notify_all();
    });
    inspector_ = v8_inspector::V8Inspector::create(isolate_, this);
    v8::HandleScope scope(isolate_);
    const std::string name = "ti-host";
    inspector_->contextCreated(
        v8_inspector::V8ContextInfo(runtime_.context(), kContextGroup, view(name)));
    ServerEvents events;
    events.connected = [this] { post({Event::kConnected, std::string()}); };
    events.message = [this](std::string message) {
      post({Event::kMessage, std::move(message)});
    };
    events.disconnected = [this] { post({Event::kDisconnected, std::string()}); };
    Target target{scriptPath, scriptPath == "<stdin>" ? scriptPath : fileUrl(scriptPath)};
    if (!server_.start(options_.host, options_.port, target, std::move(events), error)) {
      return false;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "Debugger listening on %s\n", server_.webSocketUrl().c_str());
    if (options_.host != "127.0.0.1" && options_.host != "localhost" && options_.host != "::1") {
      std::fprintf(stderr,
                   "ti-host: the debugger listens on %s: anyone who can reach that address can "
                   "run code in this process.\n",
                   options_.host.c_str());
    }
    std::fflush(stderr);
    return true;
  }

  void beforeScript() override {
    if (options_.waitForDebugger) {
      waitingForDebugger_ = true;
      while (waitingForDebugger_ && !finished_ && !stopRequested()) runOnce(true);
    }
    if (options_.breakOnStart && session_) {
      const std::string reason = "Break on start";
      session_->schedulePauseOnNextStatement(view(reason), view(reason));
    }
  }

  void dispatchPending() override {
    while (runOnce(false)) {
    }
  }

  void finish() override {
    if (finished_) return;
    if (session_) {
      std::fflush(stdout);
      std::fprintf(stderr, "Waiting for the debugger to disconnect...\n");
      std::fflush(stderr);
      while (session_ && !stopRequested()) runOnce(true);
    }
    finished_ = true;
    server_.stop();
    // Whatever the server still queued for this object is gone with it.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.clear();
      stopped_ = true;
    }
    session_.reset();
    if (inspector_) {
      v8::HandleScope scope(isolate_);
      inspector_->contextDestroyed(runtime_.context());
      inspector_.reset();
    }
  }

  // V8InspectorClient
  void runMessageLoopOnPause(int) override {
    if (paused_) return;
    paused_ = true;
    quitPause_ = false;
    while (!quitPause_ && session_ && !stopRequested()) runOnce(true);
    paused_ = false;
    // Ended from outside while paused: the paused JavaScript goes no further.
    if (stopRequested()) isolate_->TerminateExecution();
  }
  void quitMessageLoopOnPause() override { quitPause_ = true; }
  void runIfWaitingForDebugger(int) override { waitingForDebugger_ = false; }
  v8::Local<v8::Context> ensureDefaultContextInGroup(int) override { return runtime_.context(); }
  double currentTimeMS() override {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
  }

  // Channel: on the JavaScript thread, from the session.
  void sendResponse(int, std::unique_ptr<v8_inspector::StringBuffer> message) override {
    server_.send(utf8(message->string()));
  }
  void sendNotification(std::unique_ptr<v8_inspector::StringBuffer> message) override {
    server_.send(utf8(message->string()));
  }
  void flushProtocolNotifications() override {}

 private:
  struct Event {
    enum Kind { kConnected, kMessage, kDisconnected } kind;
    std::string text;
  };

  // On the server's thread: the event waits for the JavaScript thread, which
  // is woken wherever it is: sleeping in the loop, running a script, paused.
  void post(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return;
      events_.push_back(std::move(event));
    }
    ready_.notify_one();
    titanium::host::EventLoop::wake();
    isolate_->RequestInterrupt(
        [](v8::Isolate*, void* self) { static_cast<InspectorImpl*>(self)->dispatchPending(); },
        this);
  }

  bool stopRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopRequested_;
  }

  // Handles one event; with `wait`, waits for one first (or for a stop).
  // False when there was none.
  bool runOnce(bool wait) {
    Event event;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wait) {
        ready_.wait(lock, [this] { return !events_.empty() || stopped_ || stopRequested_; });
      }
      if (events_.empty()) return false;
      event = std::move(events_.front());
      events_.pop_front();
    }
    switch (event.kind) {
      case Event::kConnected: {
        session_ = inspector_->connect(kContextGroup, this, v8_inspector::StringView());
        std::fflush(stdout);
        std::fprintf(stderr, "Debugger attached.\n");
        std::fflush(stderr);
        break;
      }
      case Event::kMessage: {
        if (!session_) break;
        const std::u16string message = utf16(event.text);
        v8::HandleScope scope(isolate_);
        session_->dispatchProtocolMessage(v8_inspector::StringView(
            reinterpret_cast<const uint16_t*>(message.data()), message.size()));
        break;
      }
      case Event::kDisconnected:
        // The run goes on as without a debugger: a pause ends, a wait too.
        session_.reset();
        quitPause_ = true;
        waitingForDebugger_ = false;
        break;
    }
    return true;
  }

  titanium::host::Runtime& runtime_;
  InspectOptions options_;
  v8::Isolate* isolate_;
  InspectorServer server_;
  std::unique_ptr<v8_inspector::V8Inspector> inspector_;
  std::unique_ptr<v8_inspector::V8InspectorSession> session_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> events_;
  bool stopped_ = false;
  bool stopRequested_ = false;  // guarded by mutex_
  int stopHook_ = 0;
  bool paused_ = false;
  bool quitPause_ = false;
  bool waitingForDebugger_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Inspector> Inspector::start(titanium::host::Runtime& runtime,
                                            const InspectOptions& options,
                                            const std::string& scriptPath, std::string* error) {
  auto inspector = std::make_unique<InspectorImpl>(runtime, options);
  if (!inspector->start(scriptPath, error)) return nullptr;
  return inspector;
}

}  // namespace inspector
}  // namespace tihost
