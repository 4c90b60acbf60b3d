// Dispose and rebind, and inherit: the time of each next to its floor, and
// the memory each leaves behind (V8's heap after a full collection, the
// native heap, the resident set) next to what its floor leaves.
//
// Both keep what V8 keeps for every template it has instantiated: the
// context's template cache holds the function of each for the context's life.
// A rebind builds the module's templates anew and each inherit call a
// template of its own, so some growth per operation is V8's; the floors,
// built with V8 alone to the same shape, show how much.
//
// Registered last: a rebind replaces the module object the other groups use.
#pragma once

namespace bench {

void registerLifecycle();

}  // namespace bench
