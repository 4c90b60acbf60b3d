#include "loop/CallQueue.h"

#include <map>
#include <mutex>
#include <set>

#include "loop/Wakeup.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

struct Queue {
  std::mutex mutex;
  std::uint64_t generation = 0;
  QueuedCall* head = nullptr;
  QueuedCall* tail = nullptr;
  std::set<std::string> senders;
  // By the thread that sent them: calls refused because their runtime had
  // ended, and calls still queued when it ended.
  std::map<std::string, long> refused, dropped;
};

Queue& queue() {
  static Queue* instance = new Queue;  // Java threads may queue at exit
  return *instance;
}

}  // namespace

void CallQueue::open(std::uint64_t generation) {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.generation = generation;
}

std::vector<QueuedCall*> CallQueue::close() {
  Queue& q = queue();
  std::vector<QueuedCall*> left;
  std::lock_guard<std::mutex> lock(q.mutex);
  q.generation = 0;
  for (QueuedCall* call = q.head; call != nullptr; call = call->next_) {
    ++q.dropped[call->sender()];
    left.push_back(call);
  }
  q.head = q.tail = nullptr;
  return left;
}

bool CallQueue::push(QueuedCall* call, std::uint64_t generation) {
  Queue& q = queue();
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.generation == 0 || generation != q.generation) {
      ++q.refused[call->sender()];
      return false;
    }
    call->next_ = nullptr;
    wasEmpty = q.head == nullptr;
    if (wasEmpty) {
      q.head = call;
    } else {
      q.tail->next_ = call;
    }
    q.tail = call;
  }
  // Outside the lock, which the loop takes to run the calls. Should the
  // runtime end meanwhile, the wake-up finds no loop, or wakes the next
  // runtime's for nothing.
  if (wasEmpty) wakeLoop();
  return true;
}

QueuedCall* CallQueue::takeAll() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  QueuedCall* calls = q.head;
  q.head = q.tail = nullptr;
  return calls;
}

void CallQueue::putBack(QueuedCall* calls) {
  if (calls == nullptr) return;
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  QueuedCall* last = calls;
  while (last->next_ != nullptr) last = last->next_;
  last->next_ = q.head;
  if (q.head == nullptr) q.tail = last;
  q.head = calls;
}

bool CallQueue::empty() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.head == nullptr;
}

std::string CallQueue::describe() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  std::map<std::string, long> bySender;
  for (QueuedCall* call = q.head; call != nullptr; call = call->next_) ++bySender[call->sender()];
  std::string text;
  for (const auto& entry : bySender) {
    text += "  " + std::to_string(entry.second) + " queued by Java thread \"" + entry.first +
            "\"\n";
  }
  return text;
}

const std::string* CallQueue::senderName(const std::string& name) {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return &*q.senders.insert(name).first;
}

std::vector<CallQueue::Lost> CallQueue::lost() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  std::vector<Lost> lost;
  for (const auto& entry : q.dropped) lost.push_back({entry.first, entry.second, false});
  for (const auto& entry : q.refused) lost.push_back({entry.first, entry.second, true});
  return lost;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium
