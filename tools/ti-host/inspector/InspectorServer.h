// The Chrome DevTools Protocol's transport for ti-host --inspect: the HTTP
// endpoints a client lists targets with (/json/version, /json/list, /json,
// /json/protocol) and the WebSockets of the debugging sessions, served by
// Boost.Beast on a thread of its own. It listens only on the address given,
// and refuses a request whose Host header names neither that address nor
// localhost (a web page's DNS rebinding), the WebSocket handshake included.
//
// Several sessions at a time, as Node allows, each by a number of its own
// that is never used again: what is sent for a session that has gone is
// dropped, not delivered to the next one. A session is told connected only
// once its handshake has succeeded, and disconnected only if it was told
// connected. What the client sends is handed to the ServerEvents on the
// server's thread; send() may be called from any thread.
//
// Bounds: what waits to be written to a client that does not read is
// bounded, and a client past the bound is dropped; so is one whose messages
// the JavaScript thread has not taken by its bound (ServerEvents::message
// answers false). A failed accept (no descriptors left) is retried after a
// pause that grows, not at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tihost {
namespace inspector {

struct ServerEvents {
  std::function<void(int session)> connected;
  // One protocol message, UTF-8; false drops the session.
  std::function<bool(int session, std::string message)> message;
  std::function<void(int session)> disconnected;
};

struct Target {
  std::string title;  // the app script
  std::string url;    // its file:// URL
};

class InspectorServer {
 public:
  InspectorServer();
  ~InspectorServer();
  InspectorServer(const InspectorServer&) = delete;
  InspectorServer& operator=(const InspectorServer&) = delete;

  // Listens on host:port (port 0: any free one) and starts serving. False
  // with one sentence in `error`.
  bool start(const std::string& host, int port, const Target& target, ServerEvents events,
             std::string* error);
  // "ws://HOST:PORT/ID", once started.
  std::string webSocketUrl() const;
  // Sends one protocol message to the session's client, if it is still there.
  void send(int session, std::string message);
  // Ends a session (the client sees the connection close).
  void closeSession(int session);
  // Stops serving and joins the server's thread.
  void stop();

  struct State;  // the server's own, on its thread

 private:
  std::unique_ptr<State> state_;
};

}  // namespace inspector
}  // namespace tihost
