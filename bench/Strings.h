// String size and kind against the conversions' cost: getViewPointForFramePoint
// with a null callback (its string there and back) at 64 B, 1 KiB, 64 KiB and
// 1 MiB of ASCII, Latin-1 and two-byte text, bridge against floor, with the
// heap bytes each call takes (native and Java) beside the string's own size.
#pragma once

namespace bench {

void registerStrings();

}  // namespace bench
