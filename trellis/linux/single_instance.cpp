// One instance per user. The first instance holds an flock on
// "<identifier>-sim" in the user's runtime folder for its whole life (the
// system lets go of it when the process dies) and receives hand-overs on the
// Unix stream socket "<identifier>-siw" beside it, on the event-loop thread.
// A later start that finds the lock held connects, sends its hand-over, waits
// for the acknowledgement and ends with exit code 0.
#include "trellis/instance/single_instance.hpp"
#include "trellis/instance/single_instance_claim.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <list>
#include <memory>

#include "trellis/app/callback_edge.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/instance/hand_over_message.hpp"
#include "trellis/thread/main_top.hpp"
#include "trellis/instance/user_runtime_dir.hpp"

namespace trellis {

namespace {

// Hand-overs come from the user's own starts, each sent at once after its
// connection. Each connection gets a deadline for its whole message, so a
// stalled one holds its place only that long; beyond max_pending at a time,
// further connections wait in the listen queue until a place is free.
constexpr std::size_t max_pending = 256;
constexpr guint read_deadline_ms = 2000;
// When no descriptor is left for a connection: try again after this.
constexpr guint accept_retry_ms = 100;
constexpr char acknowledgement = 1;

struct Instance;

// One hand-over being read by the first instance.
struct Incoming {
  Instance* owner = nullptr;
  int fd = -1;
  std::string bytes;
  std::size_t wanted = hand_over_header_size;
  guint watch = 0;
  guint time_limit = 0;
};

struct Instance {
  SecondInstanceHandler handler;
  std::weak_ptr<detail::Runtime> runtime;
  int lock_fd = -1;
  int listen_fd = -1;
  std::string socket_path;
  guint accept_watch = 0;
  guint accept_retry = 0;
  std::list<Incoming> pending;

  void close_incoming(Incoming& incoming);
  void accept_again();
};

gboolean on_connection(gint, GIOCondition, gpointer data);

void Instance::accept_again() {
  if (listen_fd < 0 || accept_watch != 0) return;
  if (accept_retry != 0) {
    g_source_remove(accept_retry);
    accept_retry = 0;
  }
  accept_watch = g_unix_fd_add(listen_fd, G_IO_IN, on_connection, this);
}

void Instance::close_incoming(Incoming& incoming) {
  if (incoming.watch != 0) g_source_remove(incoming.watch);
  if (incoming.time_limit != 0) g_source_remove(incoming.time_limit);
  ::close(incoming.fd);
  pending.remove_if([&](const Incoming& other) { return &other == &incoming; });
  // A place is free for a connection that waits.
  accept_again();
}

bool fill_address(sockaddr_un& address, const std::string& path) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  path.copy(address.sun_path, path.size());
  return true;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// The whole message is there: hand it on when it is well formed.
void deliver(Incoming& incoming) {
  Instance& instance = *incoming.owner;
  auto runtime = instance.runtime.lock();
  auto text = hand_over_text(std::string_view(incoming.bytes).substr(hand_over_header_size));
  if (runtime == nullptr || !text || !instance.handler) return;
  gchar* valid = g_utf8_make_valid(text->data(), static_cast<gssize>(text->size()));
  HandOver hand_over = split_hand_over_text(valid);
  g_free(valid);
  instance.handler(App(runtime), std::move(hand_over.args), std::move(hand_over.working_directory));
  (void)::send(incoming.fd, &acknowledgement, 1, MSG_NOSIGNAL);
}

gboolean on_readable(gint, GIOCondition, gpointer data) {
  auto& incoming = *static_cast<Incoming*>(data);
  Instance& instance = *incoming.owner;
  auto runtime = instance.runtime.lock();
  bool done = true;
  auto step = [&] {
    char buffer[4096];
    const std::size_t room = std::min(sizeof(buffer), incoming.wanted - incoming.bytes.size());
    const ssize_t got = ::recv(incoming.fd, buffer, room, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      done = false;
      return;
    }
    if (got <= 0) return;  // closed early, or broken: nothing to hand on
    incoming.bytes.append(buffer, static_cast<std::size_t>(got));
    if (incoming.bytes.size() < incoming.wanted) {
      done = false;
      return;
    }
    if (incoming.wanted == hand_over_header_size) {
      auto length = read_hand_over_header(incoming.bytes);
      if (!length) return;  // not ours, or too large
      incoming.wanted += *length;
      done = false;
      return;
    }
    deliver(incoming);
  };
  if (runtime != nullptr) detail::at_callback_edge(*runtime, step);
  if (!done) return G_SOURCE_CONTINUE;
  incoming.watch = 0;  // this source ends with the return below
  instance.close_incoming(incoming);
  return G_SOURCE_REMOVE;
}

gboolean on_time_limit(gpointer data) {
  auto& incoming = *static_cast<Incoming*>(data);
  incoming.time_limit = 0;
  incoming.owner->close_incoming(incoming);
  return G_SOURCE_REMOVE;
}

gboolean on_accept_retry(gpointer data) {
  auto& instance = *static_cast<Instance*>(data);
  instance.accept_retry = 0;
  instance.accept_again();
  return G_SOURCE_REMOVE;
}

gboolean on_connection(gint, GIOCondition, gpointer data) {
  auto& instance = *static_cast<Instance*>(data);
  while (instance.pending.size() < max_pending) {
    const int fd = ::accept4(instance.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return G_SOURCE_CONTINUE;
      // The connection stays queued; it is taken when a place is free, or
      // after a moment.
      if (instance.pending.empty()) instance.accept_retry = g_timeout_add(accept_retry_ms, on_accept_retry, &instance);
      break;
    }
    if (!same_user(fd)) {
      ::close(fd);
      continue;
    }
    Incoming& incoming = instance.pending.emplace_back();
    incoming.owner = &instance;
    incoming.fd = fd;
    incoming.watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable,
                                   &incoming);
    incoming.time_limit = g_timeout_add(read_deadline_ms, on_time_limit, &incoming);
  }
  // Full: the queue keeps the others until close_incoming frees a place.
  instance.accept_watch = 0;
  return G_SOURCE_REMOVE;
}

// This process holds the lock: it receives the hand-overs. Without a socket
// it still runs, and later starts go on as ordinary instances.
void listen_for_hand_overs(Instance& instance) {
  sockaddr_un address{};
  if (!fill_address(address, instance.socket_path)) return;
  // A socket left by an instance that died; the lock says it is no one's.
  ::unlink(instance.socket_path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // The folder is the user's alone; the mode and the peer check guard a
  // folder that is not.
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                     ::chmod(instance.socket_path.c_str(), 0600) == 0;
  if (!bound || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return;
  }
  instance.listen_fd = fd;
  instance.accept_again();
}

std::vector<std::string> own_arguments() {
  std::vector<std::string> args;
  gchar* contents = nullptr;
  gsize length = 0;
  if (g_file_get_contents("/proc/self/cmdline", &contents, &length, nullptr) == FALSE) return args;
  std::string_view all(contents, length);
  while (!all.empty()) {
    const auto end = all.find('\0');
    args.emplace_back(all.substr(0, end));
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  g_free(contents);
  return args;
}

// A directory that cannot be read or is not valid text goes as empty text.
std::string own_working_directory() {
  char* directory = ::getcwd(nullptr, 0);
  if (directory == nullptr) return {};
  std::string text = directory;
  std::free(directory);
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) == FALSE) return {};
  return text;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Another instance holds the lock. Connected to it, this start hands itself
// over and ends; with no one answering it goes on as an ordinary instance.
void hand_over_to_first(const std::string& socket_path) {
  sockaddr_un address{};
  if (!fill_address(address, socket_path)) return;
  // Ready before connecting: the running instance gives a connection only
  // a short while for its message.
  const std::string message = encode_hand_over(own_working_directory(), own_arguments());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || !same_user(fd)) {
    ::close(fd);
    return;
  }
  if (send_all(fd, message)) {
    // Until the running instance has handled it, or has gone.
    char answer = 0;
    while (::recv(fd, &answer, 1, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(fd);
  // Only this plugin has been initialised: nothing else to clean up.
  end_process(0);
}

std::expected<void, Error> claim(Instance& instance, const App& app) {
  instance.runtime = app.runtime();
  // Without a safe place for the lock every start is an ordinary instance.
  auto folder = user_runtime_dir();
  if (!folder) return {};
  const std::string base = *folder + "/" + app.settings().app_id;
  instance.socket_path = base + "-siw";
  const int fd = ::open((base + "-sim").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    instance.lock_fd = fd;
    listen_for_hand_overs(instance);
    return {};
  }
  const bool held_by_another = errno == EWOULDBLOCK;
  ::close(fd);
  if (held_by_another) hand_over_to_first(instance.socket_path);
  return {};
}

void finish(Instance& instance) {
  while (!instance.pending.empty()) instance.close_incoming(instance.pending.front());
  if (instance.accept_retry != 0) g_source_remove(instance.accept_retry);
  instance.accept_retry = 0;
  if (instance.listen_fd >= 0) {
    if (instance.accept_watch != 0) g_source_remove(instance.accept_watch);
    instance.accept_watch = 0;
    // Still under the lock, so the socket is ours to remove.
    ::unlink(instance.socket_path.c_str());
    ::close(instance.listen_fd);
    instance.listen_fd = -1;
  }
  if (instance.lock_fd >= 0) {
    ::close(instance.lock_fd);
    instance.lock_fd = -1;
  }
}

}  // namespace

namespace detail {

SingleInstanceSteps single_instance_steps(SecondInstanceHandler handler) {
  auto instance = std::make_shared<Instance>();
  instance->handler = std::move(handler);
  return {[instance](const App& app) { return claim(*instance, app); }, [instance] { finish(*instance); }};
}

}  // namespace detail

}  // namespace trellis
