// The pair of one asynchronous answer from another thread to JavaScript.
#pragma once

namespace bench {

void registerAsyncAnswer();
void disposeAsyncAnswer();

}  // namespace bench
