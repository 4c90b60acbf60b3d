// The Chrome DevTools Protocol's transport for ti-host --inspect: the HTTP
// endpoints a client lists targets with (/json/version, /json/list, /json)
// and the WebSocket of the debugging session, served by Boost.Beast on a
// thread of its own. It listens only on the address given, and refuses a
// request whose Host header names neither that address nor localhost (a web
// page's DNS rebinding), the WebSocket handshake included.
//
// One session at a time. What the client sends is handed to the Session
// callbacks on the server's thread; send() may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tihost {
namespace inspector {

struct ServerEvents {
  std::function<void()> connected;
  std::function<void(std::string message)> message;  // one protocol message, UTF-8
  std::function<void()> disconnected;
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
  // Sends one protocol message to the session's client, if one is there.
  void send(std::string message);
  // Ends the session (the client sees the connection close).
  void closeSession();
  // Stops serving and joins the server's thread.
  void stop();

  struct State;  // the server's own, on its thread

 private:
  std::unique_ptr<State> state_;
};

}  // namespace inspector
}  // namespace tihost
