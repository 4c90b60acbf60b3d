// The protocol's own description that ti-host serves at /json/protocol, as
// clients such as chrome-remote-interface fetch it to learn the domains: V8's
// part of the Chrome DevTools Protocol, npm's devtools-protocol at the
// revision of V8 10.2's Chrome (tools/inspector-clients pins it), embedded at
// build time.
#pragma once

#include <string>

namespace tihost {
namespace inspector {

const std::string& protocolJson();

}  // namespace inspector
}  // namespace tihost
