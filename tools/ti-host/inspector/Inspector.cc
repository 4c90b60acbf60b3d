#include "inspector/Inspector.h"

#include <v8-inspector.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "Utf8.h"
#include "inspector/InspectorServer.h"
#include "titanium/host/EventLoop.h"
#include "titanium/host/RunObserver.h"

namespace tihost {
namespace inspector {

namespace {

constexpr int kContextGroup = 1;

// UTF-8 of what the inspector hands out (Latin-1 or UTF-16).
std::string utf8(const v8_inspector::StringView& view) {
  if (!view.is8Bit()) return utf16ToUtf8(view.characters16(), view.length());
  std::string out;
  out.reserve(view.length());
  // A Latin-1 unit is its own code point, so 0xE9 becomes the two bytes C3 A9; copying the bytes
  // as they are would not give UTF-8.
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
      // A sequence cut off by the end of the text gives one U+FFFD for its lead byte, and decoding
      // goes on at the next byte.
      if (i + length > text.size()) {
        length = 1;
      } else {
        // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3, the mask 0x0F and
        // the start value 2; the two following bytes add six bits each, 2 -> 0x82 -> 0x20AC.
        code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
          const unsigned char next = static_cast<unsigned char>(text[i + k]);
          if ((next >> 6) != 2) {
            code = 0xFFFD;
            // Skips only the bytes before the one that broke the sequence, so that byte is decoded
            // afresh: E2 41 gives U+FFFD and then "A".
            length = k;
            break;
          }
          code = (code << 6) | (next & 0x3F);
        }
      }
    }
    i += length;
    if (code >= 0x10000) {
      // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
      // give D83D and whose lower ten bits 0x200 give DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// The view borrows the string's bytes, so the string must outlive it: callers pass a named
// variable, not a temporary. The bytes are read as Latin-1.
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

// What waits for the JavaScript thread from the clients: past it, the
// client that sends more is dropped.
constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

class InspectorImpl;

// One client's session with V8's inspector; its answers go to that client
// alone, by the server's number for it.
class Session final : public v8_inspector::V8Inspector::Channel {
 public:
  Session(InspectorServer& server, int id) : server_(server), id_(id) {}
  std::unique_ptr<v8_inspector::V8InspectorSession> v8;

  void sendResponse(int, std::unique_ptr<v8_inspector::StringBuffer> message) override {
    server_.send(id_, utf8(message->string()));
  }
  void sendNotification(std::unique_ptr<v8_inspector::StringBuffer> message) override {
    server_.send(id_, utf8(message->string()));
  }
  void flushProtocolNotifications() override {}

 private:
  InspectorServer& server_;
  int id_;
};

class InspectorImpl final : public Inspector,
                            public v8_inspector::V8InspectorClient,
                            public titanium::host::RunObserver {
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
    // An Error keeps where it was made, for the uncaught exceptions and
    // rejections told to the debugger with their stack, as Node does.
    isolate_->SetCaptureStackTraceForUncaughtExceptions(true, 10);
    titanium::host::setRunObserver(this);
    ServerEvents events;
    events.connected = [this](int session) { post({Event::kConnected, session, std::string()}); };
    events.message = [this](int session, std::string message) {
      return post({Event::kMessage, session, std::move(message)});
    };
    events.disconnected = [this](int session) {
      post({Event::kDisconnected, session, std::string()});
    };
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
    // As Node: until a session says the script may run. One that comes and
    // goes without saying so leaves the next one to say it.
    if (options_.waitForDebugger) {
      waitingForDebugger_ = true;
      while (waitingForDebugger_ && !finished_ && !stopRequested()) runOnce(true);
    }
    if (options_.breakOnStart) {
      const std::string reason = "Break on start";
      for (auto& entry : sessions_) {
        entry.second->v8->schedulePauseOnNextStatement(view(reason), view(reason));
      }
    }
  }

  void dispatchPending() override {
    while (runOnce(false)) {
    }
  }

  void scriptThrew(v8::Local<v8::Value> exception, v8::Local<v8::Message> message) override {
    uncaught(exception, message);
  }

  void finish() override {
    if (finished_) return;
    // A run that a signal or the time limit ended waits for nobody.
    if (!sessions_.empty() && !stopRequested()) {
      std::fflush(stdout);
      std::fprintf(stderr, "Waiting for the debugger to disconnect...\n");
      std::fflush(stderr);
      while (!sessions_.empty() && !stopRequested()) runOnce(true);
    }
    finished_ = true;
    titanium::host::setRunObserver(nullptr);
    server_.stop();
    // Whatever the server still queued for this object is gone with it.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.clear();
      queuedBytes_ = 0;
      stopped_ = true;
    }
    sessions_.clear();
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
    while (!quitPause_ && !sessions_.empty() && !stopRequested()) runOnce(true);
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
  // Scripts are named by their paths, as reports show them; the debugger
  // sees them as file:// URLs, as Node's does, the same as /json/list says.
  std::unique_ptr<v8_inspector::StringBuffer> resourceNameToUrl(
      const v8_inspector::StringView& resourceName) override {
    const std::string name = utf8(resourceName);
    if (name.empty() || name[0] != '/') return nullptr;
    const std::string url = fileUrl(name);
    return v8_inspector::StringBuffer::create(view(url));
  }

  // RunObserver: what runs later, and what nobody caught.
  void taskScheduled(const char* name, void* task, bool recurring) override {
    if (inspector_) inspector_->asyncTaskScheduled(view(name), task, recurring);
  }
  void taskStarted(void* task) override {
    if (inspector_) inspector_->asyncTaskStarted(task);
  }
  void taskFinished(void* task) override {
    if (inspector_) inspector_->asyncTaskFinished(task);
  }
  void taskCanceled(void* task) override {
    if (inspector_) inspector_->asyncTaskCanceled(task);
  }
  // As Node tells the inspector of an uncaught exception: "Uncaught", V8's
  // message, where it was thrown and the stack.
  void uncaught(v8::Local<v8::Value> exception, v8::Local<v8::Message> message) override {
    if (!inspector_) return;
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Context> context = runtime_.context();
    if (message.IsEmpty()) message = v8::Exception::CreateMessage(isolate_, exception);
    if (message.IsEmpty()) return;
    v8::Local<v8::StackTrace> stack = message->GetStackTrace();
    int scriptId = message->GetScriptOrigin().ScriptId();
    // The stack names the script itself when it has frames.
    if (!stack.IsEmpty() && stack->GetFrameCount() > 0 &&
        scriptId == stack->GetFrame(isolate_, 0)->GetScriptId()) {
      scriptId = 0;
    }
    const std::u16string text = value16(message->Get());
    std::string url;
    v8::Local<v8::Value> resource = message->GetScriptResourceName();
    if (resource->IsString()) {
      v8::String::Utf8Value name(isolate_, resource);
      if (*name != nullptr) url = *name;
      if (!url.empty() && url[0] == '/') url = fileUrl(url);
    }
    const std::u16string url16 = utf16(url);
    const std::string details = "Uncaught";
    inspector_->exceptionThrown(
        context, view(details), exception,
        v8_inspector::StringView(reinterpret_cast<const uint16_t*>(text.data()), text.size()),
        v8_inspector::StringView(reinterpret_cast<const uint16_t*>(url16.data()), url16.size()),
        message->GetLineNumber(context).FromMaybe(0),
        message->GetStartColumn(context).FromMaybe(-1) + 1,
        inspector_->createStackTrace(stack), scriptId);
  }

 private:
  struct Event {
    enum Kind { kConnected, kMessage, kDisconnected } kind;
    int session;
    std::string text;
  };

  std::u16string value16(v8::Local<v8::String> text) {
    v8::String::Value value(isolate_, text);
    if (*value == nullptr) return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(*value), value.length());
  }

  // On the server's thread: the event waits for the JavaScript thread, which
  // is woken wherever it is: sleeping in the loop, running a script, paused.
  // False when a message would take the queue past its bound.
  bool post(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return true;
      if (event.kind == Event::kMessage) {
        if (queuedBytes_ + event.text.size() > kMaxQueuedBytes) return false;
        queuedBytes_ += event.text.size();
      }
      events_.push_back(std::move(event));
    }
    ready_.notify_one();
    titanium::host::EventLoop::wake();
    isolate_->RequestInterrupt(
        [](v8::Isolate*, void* self) { static_cast<InspectorImpl*>(self)->dispatchPending(); },
        this);
    return true;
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
      if (event.kind == Event::kMessage) queuedBytes_ -= event.text.size();
    }
    switch (event.kind) {
      case Event::kConnected: {
        auto session = std::make_unique<Session>(server_, event.session);
        session->v8 = inspector_->connect(kContextGroup, session.get(), v8_inspector::StringView());
        sessions_[event.session] = std::move(session);
        std::fflush(stdout);
        std::fprintf(stderr, "Debugger attached.\n");
        std::fflush(stderr);
        break;
      }
      case Event::kMessage: {
        auto at = sessions_.find(event.session);
        if (at == sessions_.end()) break;
        const std::u16string message = utf16(event.text);
        v8::HandleScope scope(isolate_);
        at->second->v8->dispatchProtocolMessage(v8_inspector::StringView(
            reinterpret_cast<const uint16_t*>(message.data()), message.size()));
        break;
      }
      case Event::kDisconnected:
        // With the last session gone the run goes on as without a
        // debugger: a pause ends. A wait for one goes on, as in Node.
        sessions_.erase(event.session);
        if (sessions_.empty()) quitPause_ = true;
        break;
    }
    return true;
  }

  titanium::host::Runtime& runtime_;
  InspectOptions options_;
  v8::Isolate* isolate_;
  InspectorServer server_;
  std::unique_ptr<v8_inspector::V8Inspector> inspector_;
  std::map<int, std::unique_ptr<Session>> sessions_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> events_;
  std::size_t queuedBytes_ = 0;  // of the messages in events_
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
