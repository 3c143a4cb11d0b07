#pragma once
// The fixture front end served on loopback, recording what reaches it. Pages
// report to it with POST /report/<name>; a test may hand the page a script of
// its own at /test-script.js. GET /download?name=N&tag=T answers with an
// attachment named N (percent-encoded UTF-8) whose 64 KiB body is T repeated;
// with &hold=MS its second half follows MS milliseconds after the first, and
// with &drop=1 the connection closes after the first half instead. Downloads
// are answered side by side.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string body;
};

class FixtureServer {
 public:
  enum class Mode { Serve, AcceptAndHang };

  // Port 0 takes a free port.
  FixtureServer(std::string host, int port, Mode mode = Mode::Serve);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  void set_test_script(std::string script);
  // Served for / and /index.html in place of the fixture's page, for a
  // benchmark that needs a page of nothing but its own script; empty restores
  // the fixture's page.
  void set_index_page(std::string html);
  // From now on: connections already held stay held.
  void set_mode(Mode mode) { mode_ = mode; }
  // A header sent with every answer from now on, for example the two that
  // make the pages cross-origin isolated.
  void add_response_header(std::string name, std::string value);
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  // The body of the first report of that name, waiting up to timeout.
  std::optional<std::string> wait_for_report(const std::string& name, std::chrono::milliseconds timeout,
                                             std::size_t index = 0) const;
  [[nodiscard]] std::vector<std::string> reports(const std::string& name) const;

 private:
  void serve();
  // False when the client was handed to a thread of its own.
  bool handle(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<Mode> mode_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> hung_clients_;
  std::vector<std::thread> downloads_;
  std::string test_script_;
  std::string index_page_;
  std::string extra_headers_;
  std::thread thread_;
};

// The fixture front end's folder in the source tree.
std::string fixture_root();

}  // namespace e2e
