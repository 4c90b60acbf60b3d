/*
 * Wraps the tasks V8 posts in objects that count themselves in when posted and out when destroyed,
 * and passes them on to V8's default platform. HostPlatform keeps one CountedRunner per isolate
 * for foreground tasks, while worker tasks of all isolates share one counter. Each change raises a
 * flag and wakes the loop, which takes the flag with takePlatformNews() and then reads the counts
 * through platformWork(). Counts are shared with the tasks themselves, so a task may outlive the
 * runner it was posted to.
 */
#include "loop/HostPlatform.h"

#include <libplatform/libplatform.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "loop/Wakeup.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// Set whenever a task is posted, run, dropped or finished: the loop looks
// at V8's work again only then.
std::atomic<bool> gNews{true};

// The flag goes up before the wake-up: in the other order the loop could wake, find no news and go
// back to sleep.
void tellLoop() {
  gNews.store(true);
  wakeLoop();
}

// What one isolate's foreground runner has queued.
struct ForegroundCounts {
  std::mutex mutex;
  int now = 0;                     // posted to run now, not yet run
  int delayed = 0;                 // delayed non-nestable, not yet run
  // A multiset, since two tasks may fall due at the same time; its first element is the earliest.
  std::multiset<double> dueTimes;  // every delayed task not yet run
};

// A task that tells its counts when it has run or is dropped.
class CountedTask final : public v8::Task {
 public:
  CountedTask(std::unique_ptr<v8::Task> task, std::shared_ptr<ForegroundCounts> counts,
              bool counted, double due)
      : task_(std::move(task)), counts_(std::move(counts)), counted_(counted), due_(due) {}
  // Counting down in the destructor rather than in Run() covers a task that is dropped without
  // running as well. The lock is released before tellLoop(), which may take the wake-up lock, so
  // the two are not held together here.
  ~CountedTask() override {
    {
      std::lock_guard<std::mutex> lock(counts_->mutex);
      // The sign of due_ picks the counter just as in wrap(), so the one that went up is the one
      // that comes down.
      if (counted_) --(due_ >= 0 ? counts_->delayed : counts_->now);
      if (due_ >= 0) {
        // Erases one entry through its iterator; erasing by value would remove every task due at
        // that moment. With two tasks due at 12.5, one must remain after the first has run.
        auto at = counts_->dueTimes.find(due_);
        if (at != counts_->dueTimes.end()) counts_->dueTimes.erase(at);
      }
    }
    tellLoop();
  }
  void Run() override { task_->Run(); }

 private:
  std::unique_ptr<v8::Task> task_;
  std::shared_ptr<ForegroundCounts> counts_;
  bool counted_;
  double due_;
};

// The runner V8 gets for an isolate. It wraps each non-idle task before the inner runner sees it;
// a due time of -1 marks a task that is not delayed.
class CountedRunner final : public v8::TaskRunner {
 public:
  CountedRunner(std::shared_ptr<v8::TaskRunner> inner, v8::Platform* clock)
      : inner_(std::move(inner)), clock_(clock), counts_(std::make_shared<ForegroundCounts>()) {}

  void PostTask(std::unique_ptr<v8::Task> task) override {
    inner_->PostTask(wrap(std::move(task), true, -1));
  }
  void PostNonNestableTask(std::unique_ptr<v8::Task> task) override {
    inner_->PostNonNestableTask(wrap(std::move(task), true, -1));
  }
  void PostDelayedTask(std::unique_ptr<v8::Task> task, double delay) override {
    // Not counted, so it keeps nothing alive, but its due time is recorded so that the loop's
    // timer can wake for it.
    inner_->PostDelayedTask(wrap(std::move(task), false, due(delay)), delay);
  }
  void PostNonNestableDelayedTask(std::unique_ptr<v8::Task> task, double delay) override {
    // Counted and recorded: this one keeps the run alive until it has run or is dropped.
    inner_->PostNonNestableDelayedTask(wrap(std::move(task), true, due(delay)), delay);
  }
  void PostIdleTask(std::unique_ptr<v8::IdleTask> task) override {
    inner_->PostIdleTask(std::move(task));
  }
  bool IdleTasksEnabled() override { return inner_->IdleTasksEnabled(); }
  bool NonNestableTasksEnabled() const override { return inner_->NonNestableTasksEnabled(); }
  bool NonNestableDelayedTasksEnabled() const override {
    return inner_->NonNestableDelayedTasksEnabled();
  }

  // A snapshot taken under the lock. With nothing to run now, one non-nestable task due at 40 and
  // a nestable one due at 12.5, it gives now false, keepsAlive true and nextDue 12.5.
  PlatformWork work() {
    std::lock_guard<std::mutex> lock(counts_->mutex);
    PlatformWork work;
    work.now = counts_->now > 0;
    work.keepsAlive = counts_->now > 0 || counts_->delayed > 0;
    if (!counts_->dueTimes.empty()) work.nextDue = *counts_->dueTimes.begin();
    return work;
  }

 private:
  // Turns a delay into a point on the platform's clock: 2 seconds asked for at 10.5 gives 12.5.
  // The loop subtracts the same clock's time when it sets its timer.
  double due(double delay) const { return clock_->MonotonicallyIncreasingTime() + delay; }

  // Counts the task before the inner runner has it, so that the destructor's decrement cannot come
  // before the increment.
  std::unique_ptr<v8::Task> wrap(std::unique_ptr<v8::Task> task, bool counted, double due) {
    {
      std::lock_guard<std::mutex> lock(counts_->mutex);
      if (counted) ++(due >= 0 ? counts_->delayed : counts_->now);
      if (due >= 0) counts_->dueTimes.insert(due);
    }
    // From the JavaScript thread too: a task posted inside a timer must
    // not find the loop about to sleep with nothing to wake it.
    tellLoop();
    return std::make_unique<CountedTask>(std::move(task), counts_, counted, due);
  }

  std::shared_ptr<v8::TaskRunner> inner_;
  // The HostPlatform that made this runner; not owned.
  v8::Platform* clock_;
  std::shared_ptr<ForegroundCounts> counts_;
};

// Worker tasks not yet finished, of every isolate.
std::atomic<int> gWorkerTasks{0};

// Counted from construction to destruction, so a worker task still queued counts as unfinished
// too.
class CountedWorkerTask final : public v8::Task {
 public:
  explicit CountedWorkerTask(std::unique_ptr<v8::Task> task) : task_(std::move(task)) {
    ++gWorkerTasks;
  }
  ~CountedWorkerTask() override {
    // Lowered before the loop is told, so that the woken loop reads the new number.
    --gWorkerTasks;
    tellLoop();
  }
  void Run() override { task_->Run(); }

 private:
  std::unique_ptr<v8::Task> task_;
};

class HostPlatform final : public v8::Platform {
 public:
  explicit HostPlatform(std::unique_ptr<v8::Platform> inner) : inner_(std::move(inner)) {}

  v8::Platform* inner() const { return inner_.get(); }

  // Makes the isolate's runner on first use and hands out the same one until forget(). The
  // reference into the map is used only under the lock; the caller gets its own shared_ptr.
  std::shared_ptr<CountedRunner> runner(v8::Isolate* isolate) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<CountedRunner>& runner = runners_[isolate];
    if (!runner) {
      runner = std::make_shared<CountedRunner>(inner_->GetForegroundTaskRunner(isolate), this);
    }
    return runner;
  }

  // Drops only the map's share: whoever still holds the runner keeps it, and asking for this
  // isolate again would make a new one with fresh counts.
  void forget(v8::Isolate* isolate) {
    std::lock_guard<std::mutex> lock(mutex_);
    runners_.erase(isolate);
  }

  v8::PageAllocator* GetPageAllocator() override { return inner_->GetPageAllocator(); }
  v8::ZoneBackingAllocator* GetZoneBackingAllocator() override {
    return inner_->GetZoneBackingAllocator();
  }
  void OnCriticalMemoryPressure() override { inner_->OnCriticalMemoryPressure(); }
  bool OnCriticalMemoryPressure(size_t length) override {
    return inner_->OnCriticalMemoryPressure(length);
  }
  int NumberOfWorkerThreads() override { return inner_->NumberOfWorkerThreads(); }
  std::shared_ptr<v8::TaskRunner> GetForegroundTaskRunner(v8::Isolate* isolate) override {
    return runner(isolate);
  }
  void CallOnWorkerThread(std::unique_ptr<v8::Task> task) override {
    inner_->CallOnWorkerThread(std::make_unique<CountedWorkerTask>(std::move(task)));
  }
  void CallBlockingTaskOnWorkerThread(std::unique_ptr<v8::Task> task) override {
    inner_->CallBlockingTaskOnWorkerThread(std::make_unique<CountedWorkerTask>(std::move(task)));
  }
  void CallLowPriorityTaskOnWorkerThread(std::unique_ptr<v8::Task> task) override {
    inner_->CallLowPriorityTaskOnWorkerThread(
        std::make_unique<CountedWorkerTask>(std::move(task)));
  }
  void CallDelayedOnWorkerThread(std::unique_ptr<v8::Task> task, double delay) override {
    inner_->CallDelayedOnWorkerThread(std::move(task), delay);
  }
  bool IdleTasksEnabled(v8::Isolate* isolate) override { return inner_->IdleTasksEnabled(isolate); }
  std::unique_ptr<v8::JobHandle> PostJob(v8::TaskPriority priority,
                                         std::unique_ptr<v8::JobTask> job) override {
    // As the default platform does, but with this platform's workers, so
    // that the job's worker tasks are counted too.
    size_t workers = static_cast<size_t>(NumberOfWorkerThreads());
    // Best-effort jobs get at most two workers: with 8 threads such a job is given 2 and other
    // priorities 8, while with 1 thread it stays at 1.
    if (priority == v8::TaskPriority::kBestEffort && workers > 2) workers = 2;
    return v8::platform::NewDefaultJobHandle(this, priority, std::move(job), workers);
  }
  double MonotonicallyIncreasingTime() override { return inner_->MonotonicallyIncreasingTime(); }
  double CurrentClockTimeMillis() override { return inner_->CurrentClockTimeMillis(); }
  StackTracePrinter GetStackTracePrinter() override { return inner_->GetStackTracePrinter(); }
  v8::TracingController* GetTracingController() override {
    return inner_->GetTracingController();
  }
  void DumpWithoutCrashing() override { inner_->DumpWithoutCrashing(); }
  v8::HighAllocationThroughputObserver* GetHighAllocationThroughputObserver() override {
    return inner_->GetHighAllocationThroughputObserver();
  }

 private:
  std::unique_ptr<v8::Platform> inner_;
  std::mutex mutex_;
  std::map<v8::Isolate*, std::shared_ptr<CountedRunner>> runners_;
};

}  // namespace

std::unique_ptr<v8::Platform> newHostPlatform(int workerThreads) {
  return std::make_unique<HostPlatform>(v8::platform::NewDefaultPlatform(workerThreads));
}

v8::Platform* innerPlatform(v8::Platform* hostPlatform) {
  // The cast is unchecked, so the argument must come from newHostPlatform().
  return static_cast<HostPlatform*>(hostPlatform)->inner();
}

PlatformWork platformWork(v8::Platform* hostPlatform, v8::Isolate* isolate) {
  auto* platform = static_cast<HostPlatform*>(hostPlatform);
  PlatformWork work = platform->runner(isolate)->work();
  // The worker count is not kept per isolate, so a worker task of another isolate keeps this one's
  // loop alive as well.
  if (gWorkerTasks.load() > 0) work.keepsAlive = true;
  return work;
}

// Reads and clears in one step, so news that arrives in between is not lost. The caller must act
// on true, and should read the counts only afterwards: a later change then raises the flag again.
bool takePlatformNews() { return gNews.exchange(false); }
void notePlatformNews() { gNews.store(true); }

void forgetIsolate(v8::Platform* hostPlatform, v8::Isolate* isolate) {
  auto* platform = static_cast<HostPlatform*>(hostPlatform);
  platform->forget(isolate);
  // libplatform needs its own default platform here, not the wrapper. Tasks destroyed from now on
  // can still count down, since each holds a share of the counts.
  v8::platform::NotifyIsolateShutdown(platform->inner(), isolate);
}

}  // namespace internal
}  // namespace host
}  // namespace titanium
