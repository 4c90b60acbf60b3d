/*
 * Serves the debugger's HTTP and WebSocket endpoints from one thread that runs the io_context. An
 * accepted connection becomes an HttpSession, which checks the Host header, answers the /json
 * requests or hands its socket to a WebSocketSession. That session passes messages to the
 * ServerEvents callbacks and writes queued replies. State is shared by all of them without a lock,
 * so once the thread runs, calls from outside that act on the connections are posted to it.
 * Connections stay alive through the shared pointers their pending handlers hold.
 */
#include "inspector/InspectorServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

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
  // The id is also the path a WebSocket request has to name. The dashes before digits 8, 12, 16
  // and 20 give groups of 8-4-4-4-12, 36 characters in all.
  std::random_device device;
  std::mt19937_64 random(
      (static_cast<std::uint64_t>(device()) << 32) ^ device());
  std::uniform_int_distribution<int> hex(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    id += "0123456789abcdef"[hex(random)];
  }
  return id;
}

// The host part of a Host header: "[::1]:9229" -> "::1", "a:1" -> "a".
std::string hostPart(const std::string& header) {
  if (!header.empty() && header[0] == '[') {
    // In "[::1]:9229" the bracket closes at index 4, so three characters from index 1 are taken.
    // Without a closing bracket the result is empty, which allowedHost() refuses.
    const std::size_t end = header.find(']');
    return end == std::string::npos ? std::string() : header.substr(1, end - 1);
  }
  return header.substr(0, header.rfind(':') == std::string::npos ? header.size()
                                                                   : header.rfind(':'));
}

}  // namespace

// Owned by the InspectorServer alone: its handlers hold it by pointer, and
// the ones still queued when it goes are destroyed with its io_context,
// inside its destructor, without running.
struct InspectorServer::State {
  // Declared first and so destroyed last of these members, after the acceptor that uses it. The 1
  // tells Asio that a single thread runs it.
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::string host;  // as given, for the Host check
  tcp::endpoint bound;
  std::string id = newId();
  Target target;
  ServerEvents events;

  class WebSocketSession;
  std::shared_ptr<WebSocketSession> session;  // on the server's thread only

  // Built from the bound endpoint, so a start with port 0 shows the port the system chose. An IPv6
  // address gets brackets to keep its colons apart from the port's: "[::1]:9229".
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
    // Any other name must parse as an address; a domain name fails here whatever it resolves to.
    // Comparing parsed addresses lets another spelling of the same one match, such as
    // 0:0:0:0:0:0:0:1 for ::1.
    const net::ip::address literal = net::ip::make_address(name, failed);
    if (failed) return false;
    return bound.address().is_unspecified() || literal == bound.address();
  }

  void accept();
  void handle(tcp::socket socket);
};

// The attached debugger's connection. State holds one reference and each pending operation
// another, so the object outlives its removal from State until its last handler is gone.
class InspectorServer::State::WebSocketSession
    : public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(State* state, tcp::socket socket) : state_(state), ws_(std::move(socket)) {}

  void start(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A longer message, above 67108864 bytes, fails the read and so ends the session.
    ws_.read_message_max(64 * 1024 * 1024);
    auto self = shared_from_this();
    ws_.async_accept(request, [self](beast::error_code failed) {
      if (failed) return self->end();
      // Told before the first read starts, so the receiver hears of the connection before any
      // message on it.
      if (self->state_->events.connected) self->state_->events.connected();
      self->read();
    });
  }

  // The front of the queue is the message being written, and the stream allows only one write at a
  // time. A size of 1 after the push means nothing was under way; with 2 or more, the handler in
  // write() gets to the new message later.
  void send(std::string message) {
    queue_.push_back(std::move(message));
    if (queue_.size() == 1) write();
  }

  void close() {
    auto self = shared_from_this();
    ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->end(); });
  }

 private:
  void read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code failed, std::size_t) {
      if (failed) return self->end();
      std::string message = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer, so without this the next message would begin with the
      // previous one.
      self->buffer_.consume(self->buffer_.size());
      if (self->state_->events.message) self->state_->events.message(std::move(message));
      self->read();
    });
  }

  void write() {
    auto self = shared_from_this();
    ws_.text(true);
    // The write refers to the front string's bytes without copying them, so it is popped only in
    // the handler. Adding to the back of a deque does not move its front.
    ws_.async_write(net::buffer(queue_.front()), [self](beast::error_code failed, std::size_t) {
      if (failed) return self->end();
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  void end() {
    // A lost connection can fail a read and a write, and each handler comes here; only the first
    // call reports the disconnect.
    if (ended_) return;
    ended_ = true;
    queue_.clear();
    // Frees the place, so that HttpSession::answer() lets the next debugger attach.
    if (state_->session.get() == this) state_->session.reset();
    if (state_->events.disconnected) state_->events.disconnected();
  }

  State* state_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool ended_ = false;
};

namespace {

// One HTTP connection: /json requests, or the handshake of the session.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using ServerState = InspectorServer::State;

  HttpSession(ServerState* state, tcp::socket socket) : state_(state), stream_(std::move(socket)) {}

  void read() {
    // A kept-alive connection reads several requests into this object; the fields of the last one
    // must not remain.
    request_ = {};
    // A client that sends no full request in time fails the read. The handler then returns, the
    // last reference to this object goes with it, and the socket closes.
    stream_.expires_after(std::chrono::seconds(30));
    auto self = shared_from_this();
    http::async_read(stream_, buffer_, request_, [self](beast::error_code failed, std::size_t) {
      if (failed) return;  // the client went away, or sent no HTTP
      self->answer();
    });
  }

 private:
  void answer() {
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
      // The place is taken below before the handshake has finished, so a second client that
      // arrives meanwhile is refused too.
      if (state_->session) {
        return reply(http::status::bad_request, "A debugger is attached already.\n",
                     "text/plain");
      }
      // Ends the 30-second limit of the HTTP read; the WebSocket stream sets timeouts of its own.
      // With the socket released and no operation pending, this HttpSession goes away after the
      // return.
      stream_.expires_never();
      auto session = std::make_shared<ServerState::WebSocketSession>(state_, stream_.release_socket());
      state_->session = session;
      session->start(std::move(request_));
      return;
    }
    if (request_.method() != http::verb::get) {
      return reply(http::status::method_not_allowed, "Only GET.\n", "text/plain");
    }
    // As the client named this server, with the port when it left it out.
    std::string address = hostHeader;
    // "localhost" becomes "localhost:9229" on the default port. "[::1]" has colons but no port,
    // hence the check for the closing bracket. A port the client named is kept, so links also work
    // through a forwarded port.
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
    // async_write keeps only a reference to the response, so the handler's shared pointer has to
    // hold it until the write is done.
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, type);
    // Any status but 200 closes the connection after the reply, whatever the client asked for.
    response->keep_alive(request_.keep_alive() && status == http::status::ok);
    response->body() = body;
    // Sets Content-Length from the body, so it has to come after the body is assigned.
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

void InspectorServer::State::accept() {
  State* self = this;
  // One accept is pending at a time, and its handler starts the next. Closing the acceptor in
  // stop() aborts it, which ends the chain; another error costs only that connection.
  acceptor.async_accept([self](beast::error_code failed, tcp::socket socket) {
    if (failed) {
      if (failed == net::error::operation_aborted) return;  // stopping
    } else {
      self->handle(std::move(socket));
    }
    self->accept();
  });
}

void InspectorServer::State::handle(tcp::socket socket) {
  // The temporary pointer is gone after this line; the handler that read() sets up keeps the
  // session alive.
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
  // "localhost" is taken as the IPv4 loopback address without a name lookup; any other host name
  // is an error.
  net::ip::address address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, failed);
  if (failed) {
    *error = "the debugger's address '" + host + "' is no IP address or localhost";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  s.acceptor.open(endpoint.protocol(), failed);
  // Lets a new run bind the port while closed connections of an earlier run still linger. Each
  // step runs only if the ones before it succeeded, so `failed` keeps the first error for the
  // message.
  if (!failed) s.acceptor.set_option(net::socket_base::reuse_address(true), failed);
  if (!failed) s.acceptor.bind(endpoint, failed);
  if (!failed) s.acceptor.listen(net::socket_base::max_listen_connections, failed);
  if (!failed) s.bound = s.acceptor.local_endpoint(failed);
  if (failed) {
    *error = "the debugger cannot listen on " + host + ":" + std::to_string(port) + ": " +
             failed.message();
    return false;
  }
  // Must come before the thread starts: io.run() returns as soon as there is no work, and the
  // pending accept is what keeps it running.
  s.accept();
  State* state = state_.get();
  s.thread = std::thread([state] { state->io.run(); });
  return true;
}

std::string InspectorServer::webSocketUrl() const {
  return "ws://" + state_->listening() + "/" + state_->id;
}

void InspectorServer::send(std::string message) {
  State* state = state_.get();
  // Posted because the session belongs to the server's thread. Whether a client is there is
  // decided when the handler runs; without one the message is dropped.
  net::post(state->io, [state, message = std::move(message)]() mutable {
    if (state->session) state->session->send(std::move(message));
  });
}

void InspectorServer::closeSession() {
  State* state = state_.get();
  net::post(state->io, [state] {
    if (state->session) state->session->close();
  });
}

void InspectorServer::stop() {
  State& s = *state_;
  // Not joinable means that start() did not succeed or that stop() has already run, so the
  // destructor may call it again.
  if (!s.thread.joinable()) return;
  State* state = state_.get();
  net::post(s.io, [state] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    state->session.reset();
    // Handlers still queued do not run after this, so the disconnected callback is not called for
    // a session ended by stop(). run() then returns, which lets the join below finish; stop() must
    // therefore not be called on the server's own thread.
    state->io.stop();
  });
  s.thread.join();
}

}  // namespace inspector
}  // namespace tihost
