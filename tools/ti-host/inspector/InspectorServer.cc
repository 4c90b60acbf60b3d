/*
 * Runs one io_context on one thread, which alone touches the sessions, so they need no locks. An
 * accepted socket becomes an HttpSession, which checks the Host header and then answers request
 * after request, or gives its socket to a WebSocketSession when the request is an upgrade for the
 * target's id. Connections stay alive through the shared pointers their pending handlers hold. The
 * public send() and closeSession() only post work to that thread; start() fills in the state
 * before the thread exists, and stop() ends the loop and joins it.
 */
#include "inspector/InspectorServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "inspector/ProtocolJson.h"

namespace tihost {
namespace inspector {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A random id in the form of a UUID, as the target's id.
std::string newId() {
  std::random_device device;
  std::mt19937_64 random(
      (static_cast<std::uint64_t>(device()) << 32) ^ device());
  std::uniform_int_distribution<int> hex(0, 15);
  std::string id;
  // Dashes go before digits 8, 12, 16 and 20, so the 32 digits fall into groups of 8, 4, 4, 4 and
  // 12.
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    id += "0123456789abcdef"[hex(random)];
  }
  return id;
}

// What waits to be written to one client: past it, the client is dropped.
constexpr std::size_t kMaxPendingWrite = 16 * 1024 * 1024;
// A failed accept (no descriptors left, as a rule) is retried after this,
// doubled up to the longest while it keeps failing.
constexpr std::chrono::milliseconds kFirstAcceptPause(10);
constexpr std::chrono::milliseconds kLongestAcceptPause(1000);

bool isPort(const std::string& text) {
  // At most five digits keep std::stoi from overflowing, and empty text would make it throw.
  // "65535" passes; "65536" and "123456" do not.
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(text) <= 65535;
}

// The host part of a whole Host header: "[::1]:9229" -> "::1", "a:1" -> "a",
// "a" -> "a"; "" when the header is not of that form (what follows the name
// is no port, a bare IPv6 address).
std::string hostPart(const std::string& header) {
  if (!header.empty() && header[0] == '[') {
    const std::size_t end = header.find(']');
    if (end == std::string::npos) return std::string();
    const std::string rest = header.substr(end + 1);
    if (!rest.empty() && (rest[0] != ':' || !isPort(rest.substr(1)))) return std::string();
    return header.substr(1, end - 1);
  }
  const std::size_t colon = header.find(':');
  if (colon == std::string::npos) return header;
  // A bare "::1" splits at its first colon, and ":1" is no port, so it is refused; so is "a:" with
  // nothing after the colon.
  if (!isPort(header.substr(colon + 1))) return std::string();
  return header.substr(0, colon);
}

}  // namespace

// Owned by the InspectorServer alone: its handlers hold it by pointer, and
// the ones still queued when it goes are destroyed with its io_context,
// inside its destructor, without running.
struct InspectorServer::State {
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::string host;  // as given, for the Host check
  tcp::endpoint bound;
  std::string id = newId();
  Target target;
  ServerEvents events;
  net::steady_timer acceptPause{io};
  std::chrono::milliseconds nextAcceptPause = kFirstAcceptPause;

  class WebSocketSession;
  // The sessions whose handshake succeeded, by number; on the server's
  // thread only.
  std::map<int, std::shared_ptr<WebSocketSession>> sessions;
  int lastSession = 0;

  std::string listening() const {
    const std::string address = bound.address().to_string();
    return (bound.address().is_v6() ? "[" + address + "]" : address) + ":" +
           std::to_string(bound.port());
  }

  // A Host header that names this server: localhost, or the address it
  // listens on; when it listens on every address, any address literal.
  bool allowedHost(const std::string& header) const {
    const std::string name = hostPart(header);
    if (name.empty()) return false;
    if (name == "localhost" || name == host) return true;
    boost::system::error_code failed;
    // Compared as parsed addresses, not as text, so another spelling of the same IPv6 address
    // matches. A name such as "example.com" does not parse and is refused, even when the server
    // listens on every address.
    const net::ip::address literal = net::ip::make_address(name, failed);
    if (failed) return false;
    return bound.address().is_unspecified() || literal == bound.address();
  }

  void accept();
  void handle(tcp::socket socket);
};

// Each handler captures a shared pointer to the session, so the object outlives its removal from
// State::sessions until the last handler is done. read() and write() each keep at most one
// operation pending.
class InspectorServer::State::WebSocketSession
    : public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(State* state, tcp::socket socket) : state_(state), ws_(std::move(socket)) {}

  // The handshake; the session counts once it has succeeded. One that fails
  // (no Sec-WebSocket-Key, say) is a connection that ends, nothing more.
  void start(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(64 * 1024 * 1024);
    auto self = shared_from_this();
    ws_.async_accept(request, [self](beast::error_code failed) {
      if (failed) return;
      State* state = self->state_;
      self->id_ = ++state->lastSession;
      state->sessions.emplace(self->id_, self);
      if (state->events.connected) state->events.connected(self->id_);
      self->read();
    });
  }

  void send(std::string message) {
    if (ended_) return;
    // Counted before the move empties the message. The sum includes the message being written, so
    // a single one of more than 16 MiB drops the client even when nothing else waits.
    pending_ += message.size();
    queue_.push_back(std::move(message));
    if (pending_ > kMaxPendingWrite) {
      // A client that does not read: dropped, as a slow WebSocket client is.
      std::fprintf(stderr, "ti-host: a debugger client read nothing of %zu bytes; it is dropped.\n",
                   pending_);
      beast::error_code ignored;
      beast::get_lowest_layer(ws_).close(ignored);
      return end();
    }
    // The message being written stays at the front until its handler runs, so a size of 1 means no
    // write is under way. With more, write()'s handler goes on to the next one: the stream allows
    // only one async_write at a time.
    if (queue_.size() == 1) write();
  }

  void close() {
    if (ended_) return;
    auto self = shared_from_this();
    // end() runs whether or not the closing handshake worked. The pending read may fail first and
    // call it too; the later call then does nothing.
    ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->end(); });
  }

  // Takes the session off the map and reports it disconnected, once, though a failed read, a
  // failed write and close() can all lead here. A session that is not in the map is not reported.
  void end() {
    if (ended_) return;
    ended_ = true;
    queue_.clear();
    pending_ = 0;
    State* state = state_;
    auto at = state->sessions.find(id_);
    if (at == state->sessions.end() || at->second.get() != this) return;
    // The erase drops the map's reference, and id_ is still read after it.
    auto keep = shared_from_this();
    state->sessions.erase(at);
    if (state->events.disconnected) state->events.disconnected(id_);
  }

 private:
  void read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code failed, std::size_t) {
      if (failed) return self->end();
      // Copied out before consume(), which is needed because async_read appends to the buffer:
      // left there, this message would become the start of the next.
      std::string message = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (self->state_->events.message &&
          !self->state_->events.message(self->id_, std::move(message))) {
        // The JavaScript thread has not taken what this client sent so far.
        std::fprintf(stderr, "ti-host: a debugger client sent more than the debugger could "
                             "take; it is dropped.\n");
        beast::error_code ignored;
        beast::get_lowest_layer(self->ws_).close(ignored);
        return self->end();
      }
      self->read();
    });
  }

  void write() {
    auto self = shared_from_this();
    ws_.text(true);
    // The buffer points into the front string without copying it. A deque's push_back leaves
    // references to its elements valid, so send() may queue more meanwhile.
    ws_.async_write(net::buffer(queue_.front()), [self](beast::error_code failed, std::size_t) {
      if (failed) return self->end();
      // Once end() has run the queue is empty, and front() on an empty deque is undefined.
      if (self->ended_) return;
      self->pending_ -= self->queue_.front().size();
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  State* state_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::size_t pending_ = 0;
  int id_ = 0;
  bool ended_ = false;
};

namespace {

// One HTTP connection: /json requests, or the handshake of the session.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using ServerState = InspectorServer::State;

  HttpSession(ServerState* state, tcp::socket socket) : state_(state), stream_(std::move(socket)) {}

  void read() {
    // A kept-alive connection comes back here for each request and must start from an empty one.
    // buffer_ is kept, as it may already hold bytes of the next request.
    request_ = {};
    // The deadline holds until it is set again, so reading a request and writing its answer share
    // the 30 seconds. It also ends an idle kept-alive connection.
    stream_.expires_after(std::chrono::seconds(30));
    auto self = shared_from_this();
    http::async_read(stream_, buffer_, request_, [self](beast::error_code failed, std::size_t) {
      if (failed) return;  // the client went away, or sent no HTTP
      self->answer();
    });
  }

 private:
  void answer() {
    // A missing Host header gives an empty string, which allowedHost() refuses. The check comes
    // first, so no branch below runs without it.
    const std::string hostHeader(request_[http::field::host]);
    if (!state_->allowedHost(hostHeader)) {
      return reply(http::status::bad_request,
                   "Host header is not allowed: only localhost or the address the debugger "
                   "listens on may be named (DNS rebinding).\n",
                   "text/plain");
    }
    const std::string target(request_.target());
    if (websocket::is_upgrade(request_)) {
      if (target != "/" + state_->id) {
        return reply(http::status::bad_request, "WebSocket request for an unknown target.\n",
                     "text/plain");
      }
      stream_.expires_never();
      auto session = std::make_shared<ServerState::WebSocketSession>(state_, stream_.release_socket());
      session->start(std::move(request_));
      return;
    }
    if (request_.method() != http::verb::get) {
      return reply(http::status::method_not_allowed, "Only GET.\n", "text/plain");
    }
    // As the client named this server, with the port when it left it out.
    std::string address = hostHeader;
    // "localhost" gets the port added, and so does "[::1]" despite its colons; "[::1]:9229" is
    // kept. The string is not empty here, since allowedHost() refused that, so address[0] and
    // back() are valid.
    if (address.find(':') == std::string::npos ||
        (address[0] == '[' && address.back() == ']')) {
      address += ":" + std::to_string(state_->bound.port());
    }
    const std::string ws = address + "/" + state_->id;
    if (target == "/json/version") {
      return reply(http::status::ok,
                   "{\n  \"Browser\": \"ti-host\",\n  \"Protocol-Version\": \"1.1\"\n}\n",
                   "application/json; charset=UTF-8");
    }
    if (target == "/json/protocol") {
      return reply(http::status::ok, protocolJson(), "application/json; charset=UTF-8");
    }
    if (target == "/json" || target == "/json/list") {
      std::string body = "[ {\n";
      body += "  \"description\": \"ti-host instance\",\n";
      body += "  \"devtoolsFrontendUrl\": " +
              jsonString("devtools://devtools/bundled/js_app.html?experiments=true&v8only=true&ws=" + ws) +
              ",\n";
      body += "  \"devtoolsFrontendUrlCompat\": " +
              jsonString("devtools://devtools/bundled/inspector.html?experiments=true&v8only=true&ws=" + ws) +
              ",\n";
      body += "  \"id\": " + jsonString(state_->id) + ",\n";
      body += "  \"title\": " + jsonString(state_->target.title) + ",\n";
      body += "  \"type\": \"node\",\n";
      body += "  \"url\": " + jsonString(state_->target.url) + ",\n";
      body += "  \"webSocketDebuggerUrl\": " + jsonString("ws://" + ws) + "\n";
      body += "} ]\n";
      return reply(http::status::ok, body, "application/json; charset=UTF-8");
    }
    reply(http::status::not_found, "Unknown request.\n", "text/plain");
  }

  void reply(http::status status, const std::string& body, const char* type) {
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, type);
    // Only a 200 answer keeps the connection open, and only if the client asked for that; a 400,
    // 404 or 405 ends it.
    response->keep_alive(request_.keep_alive() && status == http::status::ok);
    response->body() = body;
    // Sets Content-Length from the body, so it must follow the body. The handler below captures
    // the response because async_write uses it until the write is done.
    response->prepare_payload();
    auto self = shared_from_this();
    http::async_write(stream_, *response, [self, response](beast::error_code failed, std::size_t) {
      if (failed || !response->keep_alive()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->read();
    });
  }

  ServerState* state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

}  // namespace

// Until stop(), either an accept or a retry pause is pending, which also keeps io.run() from
// returning for lack of work.
void InspectorServer::State::accept() {
  State* self = this;
  acceptor.async_accept([self](beast::error_code failed, tcp::socket socket) {
    if (failed == net::error::operation_aborted) return;  // stopping
    if (failed) {
      // Out of descriptors, as a rule, until some connection closes: tried
      // again after a pause, not at once (which would spin).
      self->acceptPause.expires_after(self->nextAcceptPause);
      // Failures in a row wait 10, 20, 40, 80, 160, 320, 640 and then 1000 ms, as 1280 is cut to
      // the longest. An accept that works starts again from 10.
      self->nextAcceptPause = std::min(self->nextAcceptPause * 2, kLongestAcceptPause);
      self->acceptPause.async_wait([self](beast::error_code waited) {
        if (!waited) self->accept();
      });
      return;
    }
    self->nextAcceptPause = kFirstAcceptPause;
    self->handle(std::move(socket));
    self->accept();
  });
}

void InspectorServer::State::handle(tcp::socket socket) {
  std::make_shared<HttpSession>(this, std::move(socket))->read();
}

InspectorServer::InspectorServer() : state_(std::make_unique<State>()) {}

InspectorServer::~InspectorServer() { stop(); }

bool InspectorServer::start(const std::string& host, int port, const Target& target,
                            ServerEvents events, std::string* error) {
  State& s = *state_;
  s.host = host;
  s.target = target;
  s.events = std::move(events);
  boost::system::error_code failed;
  // "localhost" means the IPv4 loopback here. No name is resolved, so any other host name is
  // refused.
  net::ip::address address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, failed);
  if (failed) {
    *error = "the debugger's address '" + host + "' is no IP address or localhost";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  s.acceptor.open(endpoint.protocol(), failed);
  // Must be set before bind(); it lets a restarted host take the port while connections of an
  // earlier run linger in TIME_WAIT. Each step runs only if those before it succeeded, so `failed`
  // keeps the first error.
  if (!failed) s.acceptor.set_option(net::socket_base::reuse_address(true), failed);
  if (!failed) s.acceptor.bind(endpoint, failed);
  if (!failed) s.acceptor.listen(net::socket_base::max_listen_connections, failed);
  // Asks for the port really bound: for port 0 the system picks one, and the URLs need it.
  if (!failed) s.bound = s.acceptor.local_endpoint(failed);
  if (failed) {
    *error = "the debugger cannot listen on " + host + ":" + std::to_string(port) + ": " +
             failed.message();
    return false;
  }
  // Must come before the thread starts, since io.run() returns at once when it has no work.
  s.accept();
  State* state = state_.get();
  s.thread = std::thread([state] { state->io.run(); });
  return true;
}

std::string InspectorServer::webSocketUrl() const {
  return "ws://" + state_->listening() + "/" + state_->id;
}

void InspectorServer::send(int session, std::string message) {
  State* state = state_.get();
  // The lookup waits until the posted work runs, because the map belongs to the server's thread.
  net::post(state->io, [state, session, message = std::move(message)]() mutable {
    auto at = state->sessions.find(session);
    if (at != state->sessions.end()) at->second->send(std::move(message));
  });
}

void InspectorServer::closeSession(int session) {
  State* state = state_.get();
  net::post(state->io, [state, session] {
    auto at = state->sessions.find(session);
    if (at != state->sessions.end()) at->second->close();
  });
}

// Must not be called from a ServerEvents callback: those run on the server's thread, which cannot
// join itself. A second call, the destructor's included, finds no joinable thread and returns.
void InspectorServer::stop() {
  State& s = *state_;
  if (!s.thread.joinable()) return;
  State* state = state_.get();
  net::post(s.io, [state] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    state->acceptPause.cancel();
    // Sessions go without a disconnected event, and what is still queued for them is not flushed.
    // Clearing the map is not enough to end the loop, as pending reads hold their sessions and
    // count as work; hence io.stop().
    state->sessions.clear();
    state->io.stop();
  });
  s.thread.join();
}

}  // namespace inspector
}  // namespace tihost
