#include "loop/Observed.h"

namespace titanium {
namespace host {

namespace internal {
RunObserver* gRunObserver = nullptr;
thread_local int LoopTryCatch::depth_ = 0;
}  // namespace internal

void setRunObserver(RunObserver* observer) { internal::gRunObserver = observer; }

}  // namespace host
}  // namespace titanium
