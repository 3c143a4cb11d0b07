/*
 * Serves HTTP on one listening socket, with a single thread that accepts connections and handles
 * them one at a time. Each request is read in full, recorded under mutex_ and announced on
 * changed_, which wait_for_report waits on, before it is answered. Downloads get a thread of their
 * own that owns the client socket. In AcceptAndHang mode connections are only accepted and held
 * open until destruction.
 */
#include "tests/e2e/harness/fixture_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/e2e/harness/process.hpp"

namespace e2e {

namespace {

// Chosen by extension alone; anything else is sent as a plain byte stream.
std::string content_type(const std::string& path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

// send may write only part of the data, so it loops; it gives up silently on an error or a closed
// peer, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process.
void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void respond(int fd, int status, const std::string& type, const std::string& body,
             const std::string& extra_headers = {}) {
  // Only 200 and 404 are used, so every other status is labelled Not Found. Connection: close
  // means one request per connection.
  std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
  head += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n" + extra_headers +
          "\r\n";
  send_all(fd, head + body);
}

// The value of one query parameter, as it stands in the address.
std::string query_value(const std::string& target, const std::string& name) {
  // The value stays percent-encoded. The "=" in the match keeps "tag" from matching "tags".
  // Example: "/download?name=a.txt&tag=ab" skips "name=a.txt" and returns "ab" for "tag".
  const auto query = target.find('?');
  if (query == std::string::npos) return {};
  std::size_t at = query + 1;
  while (at < target.size()) {
    const auto end = std::min(target.find('&', at), target.size());
    const std::string pair = target.substr(at, end - at);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

void answer_download(int fd, const std::string& target) {
  // The tag is repeated until the body reaches 64 KiB and is then cut: tag "abc" repeats 21846
  // times, giving 65538 characters, and resize drops the last two.
  constexpr std::size_t size = 64 * 1024;
  std::string tag = query_value(target, "tag");
  if (tag.empty()) tag = "x";
  std::string body;
  while (body.size() < size) body += tag;
  body.resize(size);
  // The headers announce all 65536 bytes, but only the first 32768 go out now. The name is
  // inserted as it stands in the address, so it must arrive already percent-encoded.
  send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(size) + "\r\nContent-Disposition: attachment; filename*=UTF-8''" +
                   query_value(target, "name") + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
                   body.substr(0, size / 2));
  // The connection is then closed with the body short of its Content-Length.
  if (query_value(target, "drop") == "1") return;
  const std::string hold = query_value(target, "hold");
  if (!hold.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(hold)));
  send_all(fd, body.substr(size / 2));
}

}  // namespace

std::string fixture_root() { return MELVO_FIXTURE_FRONT_END_DIR; }

// SO_REUSEADDR lets a fixed port be bound again soon after an earlier server on it has closed.
FixtureServer::FixtureServer(std::string host, int port, Mode mode) : mode_(mode) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno));
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  // The port is read back from the socket, so port 0 yields the port the kernel chose.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// stopping_ and shutdown end the accept loop, which is joined before the listener is closed. Held
// clients are closed, and each download thread closes its own client.
FixtureServer::~FixtureServer() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
  for (int fd : hung_clients_) close(fd);
  for (auto& download : downloads_) download.join();
}

void FixtureServer::set_test_script(std::string script) {
  std::lock_guard lock(mutex_);
  test_script_ = std::move(script);
}

void FixtureServer::set_index_page(std::string html) {
  std::lock_guard lock(mutex_);
  index_page_ = std::move(html);
}

void FixtureServer::add_response_header(std::string name, std::string value) {
  std::lock_guard lock(mutex_);
  // Headers accumulate, so adding the same one twice sends it twice.
  extra_headers_ += name + ": " + value + "\r\n";
}

std::vector<RecordedRequest> FixtureServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FixtureServer::reports(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> bodies;
  for (const auto& r : requests_) {
    if (r.method == "POST" && r.path == "/report/" + name) bodies.push_back(r.body);
  }
  return bodies;
}

// index counts reports of that name in arrival order, so index 1 is the second one. The predicate
// is rechecked on each notify, and nullopt is returned on timeout.
std::optional<std::string> FixtureServer::wait_for_report(const std::string& name, std::chrono::milliseconds timeout,
                                                          std::size_t index) const {
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  changed_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& r : requests_) {
      if (r.method == "POST" && r.path == "/report/" + name && seen++ == index) {
        found = r.body;
        return true;
      }
    }
    return false;
  });
  return found;
}

void FixtureServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 100 ms poll timeout bounds how long stopping_ goes unnoticed. mode_ is read for each new
    // connection, so set_mode takes effect at the next accept.
    if (poll(&p, 1, 100) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (mode_ == Mode::AcceptAndHang) {
      std::lock_guard lock(mutex_);
      hung_clients_.push_back(client);
      continue;
    }
    if (handle(client)) close(client);
  }
}

bool FixtureServer::handle(int client) {
  std::string data;
  char chunk[8192];
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    const ssize_t n = recv(client, chunk, sizeof chunk, 0);
    // A client that closes before the blank line ends its headers is closed unrecorded.
    if (n <= 0) return true;
    data.append(chunk, static_cast<std::size_t>(n));
    header_end = data.find("\r\n\r\n");
  }
  RecordedRequest request;
  const auto line_end = data.find("\r\n");
  const std::string line = data.substr(0, line_end);
  const auto space1 = line.find(' ');
  const auto space2 = line.find(' ', space1 + 1);
  request.method = line.substr(0, space1);
  request.path = line.substr(space1 + 1, space2 - space1 - 1);
  std::size_t length = 0;
  const std::string headers = data.substr(0, header_end);
  // The search starts at each CRLF, so the request line itself is never taken as a header; the
  // last header has no CRLF and runs to the end of the headers. Names are compared in lower case.
  for (std::size_t at = 0; (at = headers.find("\r\n", at)) != std::string::npos;) {
    at += 2;
    const auto colon = headers.find(':', at);
    const auto end = headers.find("\r\n", at);
    if (colon == std::string::npos || colon > end) continue;
    std::string name = headers.substr(at, colon - at);
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "content-length") length = std::stoul(headers.substr(colon + 1, end - colon - 1));
  }
  // Bytes that came with the headers start the body, and reads continue until Content-Length is
  // met or the client stops.
  request.body = data.substr(header_end + 4);
  while (request.body.size() < length) {
    const ssize_t n = recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    request.body.append(chunk, static_cast<std::size_t>(n));
  }
  {
    // The request is recorded before it is answered, so a test that sees its report can also find
    // it in requests().
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  changed_.notify_all();

  // Routing ignores the query and fragment, while the recorded path keeps them.
  std::string path = request.path.substr(0, request.path.find_first_of("?#"));
  std::string extra;
  {
    std::lock_guard lock(mutex_);
    extra = extra_headers_;
  }
  // Every POST and OPTIONS, wherever it is sent, gets an empty 200.
  if (request.method == "POST" || request.method == "OPTIONS") {
    respond(client, 200, "text/plain", "", extra);
    return true;
  }
  if (path == "/test-script.js") {
    std::lock_guard lock(mutex_);
    respond(client, 200, content_type(path), test_script_, extra);
    return true;
  }
  if (path == "/download") {
    std::lock_guard lock(mutex_);
    // The thread takes over the socket and closes it, so handle returns false and serve leaves it
    // open.
    downloads_.emplace_back([client, target = request.path] {
      answer_download(client, target);
      close(client);
    });
    return false;
  }
  // With an empty override, the index falls through to the fixture's file.
  if (path == "/") path = "/index.html";
  if (path == "/index.html") {
    std::lock_guard lock(mutex_);
    if (!index_page_.empty()) {
      respond(client, 200, content_type(path), index_page_, extra);
      return true;
    }
  }
  // Any path with ".." is refused before the fixture folder is touched.
  if (path.find("..") != std::string::npos) {
    respond(client, 404, "text/plain", "", extra);
    return true;
  }
  const std::string file = fixture_root() + path;
  if (access(file.c_str(), R_OK) != 0) {
    respond(client, 404, "text/plain", "not found", extra);
    return true;
  }
  respond(client, 200, content_type(path), read_file(file), extra);
  return true;
}

}  // namespace e2e
