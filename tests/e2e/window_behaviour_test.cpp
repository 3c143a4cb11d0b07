/*
 * End-to-end tests of the main window and of single-instance start-up. Closing through the window
 * manager only hides the window. A second start hands over to the running instance, which brings
 * its window to the front, while the second start exits with 0 and shows no tray icon. The
 * hand-over goes through a Unix socket in the runtime folder, next to a lock file. Tests also
 * write to that socket directly, using header() for a little-endian tag and length, to probe
 * malformed, foreign, stalled and very many connections, plus the choice of runtime folder and a
 * killed, hung or socketless first instance.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/window_manager.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Builds the path of a runtime file in the session's runtime folder; the tests pass sim for the
// lock file and siw for the hand-over socket.
std::string runtime_path(const e2e::DesktopSession& desktop, const std::string& name) {
  return desktop.home.path() + "/runtime/com.melvo.desktop-" + name;
}

// Takes the first instance's lock as a running instance would; -1 when it
// cannot.
int hold_instance_lock(const e2e::DesktopSession& desktop) {
  std::filesystem::create_directories(desktop.home.path() + "/runtime");
  const int lock = open(runtime_path(desktop, "sim").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB makes an already held lock fail at once instead of blocking; the descriptor is then
  // closed and -1 returned, and a failed open also gives a negative value.
  if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
    close(lock);
    return -1;
  }
  return lock;
}

bool hidden(e2e::DesktopSession& desktop, Window window) {
  // Hidden needs both an unmapped window and no WM_STATE, so a minimized window, which keeps
  // IconicState, does not count.
  return !desktop.connection.is_viewable(window) && !e2e::wm_state(desktop.display(), window);
}

bool shown_in_front(e2e::DesktopSession& desktop, Window window) {
  return desktop.connection.is_viewable(window) && e2e::wm_state(desktop.display(), window) == NormalState &&
         e2e::active_window(desktop.display()) == window;
}

TEST(MainWindowBehaviour, ClosingThroughTheWindowManagerOnlyHidesTheWindow) {
  e2e::DesktopSession desktop({.page_steps = R"js(
(async () => {
  const trellis = window.__TRELLIS__;
  await trellis.event.listen("kisayol", (event) => report("kisayol", event.payload));
  await report("shortcuts", await trellis.core.invoke("kisayollari_ayarla",
                                                       { kisayollar: { ptt: "F7", mik: "F8", kulaklik: "F9" } }));
})();
)js"});
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);
  auto shortcuts = desktop.front_end.wait_for_report("shortcuts", 20s);
  ASSERT_TRUE(shortcuts) << melvo.output();
  // All three shortcuts must be registered before the window is closed, or the later key press
  // would prove nothing.
  ASSERT_EQ(json::parse(*shortcuts), json::parse(R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":true},
                                                     {"ad":"kulaklik","kayitli":true}])"));

  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
  std::this_thread::sleep_for(1s);
  // The second of waiting gives a wrongly returning window time to reappear, and the short exit
  // wait shows that closing did not end the program.
  EXPECT_FALSE(melvo.wait_for_exit(10ms)) << melvo.output();
  EXPECT_TRUE(hidden(desktop, window)) << "the window came back by itself";

  // The tray item still answers, the shortcuts still work, and the hidden
  // page gets their events.
  EXPECT_EQ(desktop.watcher->menu(*item).size(), 3u);
  // F7 is the ptt shortcut, so one press and release gives two kisayol events, Pressed and
  // Released, at indexes 0 and 1.
  e2e::press_key(desktop.display(), XK_F7);
  for (std::size_t event = 0; event < 2; ++event) {
    ASSERT_TRUE(desktop.front_end.wait_for_report("kisayol", 5s, event)) << event << "\n" << melvo.output();
  }
  // The tray's id 2 entry then gives the third event, a mik Pressed with no Released.
  EXPECT_EQ(desktop.watcher->click(*item, 2), std::nullopt);
  ASSERT_TRUE(desktop.front_end.wait_for_report("kisayol", 5s, 2));
  std::vector<json> events;
  for (const auto& payload : desktop.front_end.reports("kisayol")) events.push_back(json::parse(payload));
  EXPECT_EQ(events, (std::vector<json>{{{"ad", "ptt"}, {"durum", "Pressed"}},
                                       {{"ad", "ptt"}, {"durum", "Released"}},
                                       {{"ad", "mik"}, {"durum", "Pressed"}}}));
  EXPECT_TRUE(hidden(desktop, window));
}

enum class Before { Hidden, Minimized, Behind };

struct SecondStart {
  const char* name;
  Before before;
  std::vector<std::string> args;
};

void PrintTo(const SecondStart& start, std::ostream* out) { *out << start.name; }

class ASecondStart : public testing::TestWithParam<SecondStart> {};

// A window of another program that takes the front and the focus.
Window other_window_in_front(e2e::DesktopSession& desktop) {
  Display* display = desktop.display();
  const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 800, 0, 0, 0);
  XStoreName(display, other, "Baska bir program");
  XMapRaised(display, other);
  XFlush(display);
  e2e::eventually([&] { return e2e::active_window(display) == other; }, 5s);
  return other;
}

TEST_P(ASecondStart, EndsWith0AndBringsTheFirstWindowBackInFront) {
  const auto& start = GetParam();
  e2e::DesktopSession desktop;
  auto& first = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_TRUE(desktop.watcher->wait_for_registration(20s));

  switch (start.before) {
    case Before::Hidden:
      e2e::request_close(desktop.display(), window);
      ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
      break;
    case Before::Minimized:
      e2e::request_minimize(desktop.display(), window);
      ASSERT_TRUE(e2e::eventually([&] { return e2e::wm_state(desktop.display(), window) == IconicState; }, 5s));
      break;
    case Before::Behind:
      ASSERT_EQ(e2e::active_window(desktop.display()), other_window_in_front(desktop));
      break;
  }

  auto& second = desktop.start(start.args);
  EXPECT_EQ(second.wait_for_exit(20s), 0) << second.output();
  EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s))
      << "viewable " << desktop.connection.is_viewable(window) << ", state "
      << e2e::wm_state(desktop.display(), window).value_or(0) << ", active "
      << (e2e::active_window(desktop.display()) == window);
  // The window manager lists a window shown again a moment after it maps it.
  EXPECT_TRUE(e2e::eventually([&] { return e2e::windows_titled(desktop.display(), "Melvo").size() == 1; }, 2s));
  // Only the first instance's item may be registered; a second registration would mean the second
  // start went on as a full instance.
  EXPECT_EQ(desktop.watcher->registrations().size(), 1u) << "the second start showed a tray icon";
  EXPECT_FALSE(first.wait_for_exit(10ms));
}

// WithArguments starts from a hidden window and passes a flag, a link containing a bar and a file
// name, which must not stop the hand-over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ASecondStart,
    testing::Values(SecondStart{"WhileHidden", Before::Hidden, {}},
                    SecondStart{"WhileMinimized", Before::Minimized, {}},
                    SecondStart{"WhileBehindAnotherWindow", Before::Behind, {}},
                    SecondStart{"WithArguments", Before::Hidden, {"--tam-ekran", "melvo://davet/1|2", "dosya.txt"}}),
    [](const testing::TestParamInfo<SecondStart>& param) { return std::string(param.param.name); });

// A raw connection to the running instance's hand-over socket.
int connect_raw(const std::string& path) {
  // Returns -1 when the connect fails, for example when nothing listens at path.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is value-initialized, so copying at most one byte less than sun_path keeps it
  // zero-terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Eight bytes: the tag and then the length, each 32 bits with the low byte first, so a length of
// 11 becomes 11, 0, 0, 0.
std::string header(std::uint32_t tag, std::uint32_t length) {
  std::string bytes;
  for (std::uint32_t value : {tag, length}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
  }
  return bytes;
}

// Sends bytes and reads what comes back until the instance closes, for up to
// a few seconds.
std::string send_raw(const std::string& path, const std::string& bytes) {
  // A failed connection returns a non-empty text, so an expectation of no answer also fails when
  // the socket cannot be reached.
  const int fd = connect_raw(path);
  if (fd < 0) return "(no connection)";
  (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // Closing the writing half lets the instance read an end of stream right after the sent bytes.
  shutdown(fd, SHUT_WR);
  // The 7 s receive limit ends the loop when the connection stays open with nothing more coming,
  // keeping what was read so far.
  timeval limit{7, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  std::string answer;
  char c;
  while (recv(fd, &c, 1, 0) == 1) answer += c;
  close(fd);
  return answer;
}

TEST(MainWindowBehaviour, MalformedHandOversChangeNothing) {
  e2e::DesktopSession desktop;
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
  const std::string socket = runtime_path(desktop, "siw");

  // Ten characters plus a zero byte make 11 bytes, and the well-formed message announces exactly
  // that length.
  const std::string data = std::string("/tmp|melvo") + '\0';
  // Each entry breaks one part of that message: another tag, an empty payload, a 2 MiB announced
  // length, no zero byte, fewer bytes than announced, 5 of the 8 header bytes, or nothing at all.
  const std::vector<std::pair<const char*, std::string>> malformed = {
      {"another tag", header(1543, static_cast<std::uint32_t>(data.size())) + data},
      {"no data", header(1542, 0)},
      {"too large", header(1542, 2u * 1024 * 1024) + data},
      {"no zero byte", header(1542, 10) + "/tmp|melvo"},
      {"shorter than announced", header(1542, 100) + data},
      {"half a header", header(1542, 11).substr(0, 5)},
      {"nothing", ""},
  };
  for (const auto& [what, bytes] : malformed) {
    // An empty answer means the instance closed the connection without acknowledging; the pause
    // lets a wrongly accepted message show the window before the check.
    EXPECT_EQ(send_raw(socket, bytes), "") << what << ": acknowledged";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(hidden(desktop, window)) << what << ": the window came back";
  }
  EXPECT_FALSE(melvo.wait_for_exit(10ms)) << melvo.output();

  // A well-formed message from the same user is still taken.
  EXPECT_EQ(send_raw(socket, header(1542, static_cast<std::uint32_t>(data.size())) + data).size(), 1u);
  // The one-byte answer before this is the acknowledgement, and the window coming to the front
  // shows the bad messages left the listener working.
  EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s));
}

TEST(MainWindowBehaviour, ASecondStartWithoutADisplayStillHandsOver) {
  e2e::DesktopSession desktop;
  desktop.start();
  const Window window = desktop.main_window();
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));

  // As from a terminal of another session, or a service started by the
  // desktop before its display, whichever platform the toolkit would try.
  const std::vector<std::pair<const char*, std::map<std::string, std::string>>> starts = {
      {"DISPLAY unset", {{"DISPLAY", ""}}},
      {"DISPLAY with no server", {{"DISPLAY", ":999"}}},
      {"a missing Wayland socket", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-missing"}}},
      {"xcb chosen", {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}}},
  };
  // Each second start gets one of these environments, in which it cannot open a display; it must
  // still hand over, exit 0 and show the window, which is hidden again before the next case.
  for (const auto& [what, env] : starts) {
    auto& second = desktop.start({}, env);
    EXPECT_EQ(second.wait_for_exit(20s), 0) << what << "\n" << second.output();
    EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s)) << what;
    e2e::request_close(desktop.display(), window);
    ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
  }
}

// One runtime-folder case: its name, how the folder is made, and whether the program should keep
// its lock and socket in it.
struct RuntimeFolder {
  const char* name;
  // Makes the folder that XDG_RUNTIME_DIR names, under home.
  void (*make)(const std::string& folder);
  bool trusted;
};

void PrintTo(const RuntimeFolder& folder, std::ostream* out) { *out << folder.name; }

class ARuntimeFolder : public testing::TestWithParam<RuntimeFolder> {};

// One that is not the user's alone leaves the lock and the socket to the
// user's private folder under the temporary folder; either way every start
// meets the same lock.
TEST_P(ARuntimeFolder, HoldsTheLockOnlyWhenItIsTheUsersAlone) {
  e2e::DesktopSession desktop;
  const std::string folder = desktop.home.path() + "/session/runtime";
  const std::string temp = desktop.home.path() + "/tmp";
  std::filesystem::create_directories(temp);
  // Giving a folder to another user needs chown, so that case runs only as root.
  if (std::string_view(GetParam().name) == "AnotherUsers" && getuid() != 0) {
    GTEST_SKIP() << "needs to give a folder to another user";
  }
  GetParam().make(folder);
  const std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", folder}, {"TMPDIR", temp}};

  auto& first = desktop.start({}, env);
  const Window window = desktop.main_window();
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));

  auto& second = desktop.start({}, env);
  EXPECT_EQ(second.wait_for_exit(20s), 0) << second.output();
  EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s));
  EXPECT_FALSE(first.wait_for_exit(10ms));
  // The expected fallback is a per-user folder in TMPDIR ending with the user id, for example
  // trellis-runtime-1000 for uid 1000.
  const std::string fallback = temp + "/trellis-runtime-" + std::to_string(getuid());
  const std::string used = GetParam().trusted ? folder : fallback;
  const std::string unused = GetParam().trusted ? fallback : folder;
  // Both files must exist in the folder used and in neither place else, which shows that every
  // start met the same lock.
  EXPECT_TRUE(std::filesystem::exists(used + "/com.melvo.desktop-sim"));
  EXPECT_TRUE(std::filesystem::exists(used + "/com.melvo.desktop-siw"));
  EXPECT_FALSE(std::filesystem::exists(unused + "/com.melvo.desktop-sim"));
  EXPECT_FALSE(std::filesystem::exists(unused + "/com.melvo.desktop-siw"));
}

// Missing leaves the folder unmade yet expects it to be used; OpenToOthers makes it with mode
// 0777; AnotherUsers makes it private but owned by uid 65534.
INSTANTIATE_TEST_SUITE_P(
    Cases, ARuntimeFolder,
    testing::Values(RuntimeFolder{"Missing", [](const std::string&) {}, true},
                    RuntimeFolder{"OpenToOthers",
                                  [](const std::string& folder) {
                                    std::filesystem::create_directories(folder);
                                    chmod(folder.c_str(), 0777);
                                  },
                                  false},
                    RuntimeFolder{"AnotherUsers",
                                  [](const std::string& folder) {
                                    std::filesystem::create_directories(folder);
                                    chmod(folder.c_str(), 0700);
                                    if (chown(folder.c_str(), 65534, 65534) != 0) {
                                      ADD_FAILURE() << "cannot give the folder away";
                                    }
                                  },
                                  false}),
    [](const testing::TestParamInfo<RuntimeFolder>& param) { return std::string(param.param.name); });

std::string well_formed_hand_over() {
  const std::string data = std::string("/tmp|melvo") + '\0';
  return header(1542, static_cast<std::uint32_t>(data.size())) + data;
}

TEST(MainWindowBehaviour, AThousandHandOversAtOnceAreAllAcknowledged) {
  e2e::DesktopSession desktop;
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  const std::string socket = runtime_path(desktop, "siw");
  const std::string message = well_formed_hand_over();

  std::vector<int> connections;
  // All thousand connections are opened and written before any answer is read, so they are pending
  // together; unlike send_raw the writing half stays open, so each must be answered without an end
  // of stream.
  for (int at = 0; at < 1000; ++at) {
    const int fd = connect_raw(socket);
    ASSERT_GE(fd, 0) << "connection " << at;
    connections.push_back(fd);
    ASSERT_EQ(send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
  }
  std::size_t acknowledged = 0;
  for (const int fd : connections) {
    timeval limit{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char answer = 0;
    if (recv(fd, &answer, 1, 0) == 1) ++acknowledged;
    close(fd);
  }
  EXPECT_EQ(acknowledged, 1000u);
  EXPECT_FALSE(melvo.wait_for_exit(10ms)) << melvo.output();
  EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s));
}

TEST(MainWindowBehaviour, StalledConnectionsDoNotKeepOutARealSecondStart) {
  e2e::DesktopSession desktop;
  auto& first = desktop.start();
  const Window window = desktop.main_window();
  const std::string socket = runtime_path(desktop, "siw");

  // Connections that never send a byte, one after the other, all the while.
  std::atomic<bool> dripping{true};
  // Only the drip thread touches this vector until the join, after which the main thread closes
  // its descriptors.
  std::vector<int> stalled;
  // A new connection every 20 ms that never sends and stays open, so stalled connections keep
  // piling up during all three second starts.
  std::thread drip([&] {
    while (dripping) {
      const int fd = connect_raw(socket);
      if (fd >= 0) stalled.push_back(fd);
      std::this_thread::sleep_for(20ms);
    }
  });
  std::this_thread::sleep_for(1s);
  for (int start = 0; start < 3; ++start) {
    e2e::request_close(desktop.display(), window);
    ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
    auto& second = desktop.start();
    EXPECT_EQ(second.wait_for_exit(20s), 0) << second.output();
    EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s)) << "start " << start;
  }
  dripping = false;
  drip.join();
  for (const int fd : stalled) close(fd);
  EXPECT_FALSE(first.wait_for_exit(10ms)) << first.output();
}

TEST(MainWindowBehaviour, AHandOverFromAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs to act as another user";
  e2e::DesktopSession desktop;
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
  // Opened up so that another user can reach the socket at all.
  const std::string socket = runtime_path(desktop, "siw");
  // The home, the runtime folder and the socket are opened to others, so file permissions do not
  // stop the other user's connect.
  ASSERT_EQ(chmod((desktop.home.path() + "/runtime").c_str(), 0755), 0);
  ASSERT_EQ(chmod(desktop.home.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(socket.c_str(), 0666), 0);

  const std::string data = std::string("/tmp|melvo") + '\0';
  const std::string message = header(1542, static_cast<std::uint32_t>(data.size())) + data;
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t other = fork();
  if (other == 0) {
    close(answer[0]);
    // The group is changed before the user, since a process that has dropped root can no longer
    // change its group; exit code 2 marks a failed drop.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const std::string reply = send_raw(socket, message);
    (void)!write(answer[1], reply.data(), reply.size());
    _exit(0);
  }
  close(answer[1]);
  std::string reply;
  char c;
  while (read(answer[0], &c, 1) == 1) reply += c;
  close(answer[0]);
  int status = 0;
  waitpid(other, &status, 0);
  // Exit 0 means the child ran send_raw; a reply of (no connection) would then fail the empty
  // expectation below.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not connect";
  EXPECT_EQ(reply, "");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(hidden(desktop, window)) << "another user's hand-over was taken";
  EXPECT_FALSE(melvo.wait_for_exit(10ms));

  // The same message from the test's own user still gets its one-byte acknowledgement.
  EXPECT_EQ(send_raw(socket, message).size(), 1u) << "the user's own hand-over";
}

TEST(MainWindowBehaviour, AfterTheFirstInstanceIsKilledTheNextStartIsTheFirst) {
  e2e::DesktopSession desktop;
  auto& killed = desktop.start();
  desktop.main_window();
  // SIGKILL cannot be caught, so the instance runs none of its own cleanup before it dies.
  killed.kill_now(SIGKILL);
  // 128 plus the signal number, here 137, is the exit code expected for a process killed by
  // SIGKILL.
  ASSERT_EQ(killed.wait_for_exit(10s), 128 + SIGKILL);
  ASSERT_TRUE(e2e::eventually([&] { return e2e::windows_titled(desktop.display(), "Melvo").empty(); }, 5s));

  auto& next = desktop.start();
  ASSERT_TRUE(e2e::eventually([&] { return e2e::windows_titled(desktop.display(), "Melvo").size() == 1; }, 20s))
      << next.output();
  // Two seconds of still running show the new start stayed as the first instance instead of
  // handing over and exiting.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(next.wait_for_exit(10ms)) << next.output();

  // and it answers the start after it.
  const Window window = e2e::windows_titled(desktop.display(), "Melvo").front();
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return hidden(desktop, window); }, 5s));
  auto& third = desktop.start();
  EXPECT_EQ(third.wait_for_exit(20s), 0) << third.output();
  EXPECT_TRUE(e2e::eventually([&] { return shown_in_front(desktop, window); }, 5s));
}

TEST(MainWindowBehaviour, ASecondStartWaitingForAHungInstanceEndsOnASignal) {
  e2e::DesktopSession desktop;
  // Someone holds the lock and takes connections, but never answers.
  const int lock = hold_instance_lock(desktop);
  ASSERT_GE(lock, 0);
  const int hung = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, runtime_path(desktop, "siw").c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(hung, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Nothing is ever accepted, but connects still succeed into the backlog of 4, so the second
  // start finds a live socket that never answers.
  ASSERT_EQ(listen(hung, 4), 0);

  auto& waiting = desktop.start();
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(waiting.wait_for_exit(10ms)) << waiting.output();
  ASSERT_EQ(kill(waiting.pid(), SIGTERM), 0);
  // SIGTERM must end the waiting start with 128 + 15, and no window may have appeared.
  EXPECT_EQ(waiting.wait_for_exit(10s), 128 + SIGTERM) << waiting.output();
  EXPECT_TRUE(e2e::windows_titled(desktop.display(), "Melvo").empty());
  close(hung);
  close(lock);
}

TEST(MainWindowBehaviour, ALockHeldWithoutASocketLeavesAnOrdinaryInstance) {
  e2e::DesktopSession desktop;
  // Someone holds the lock but answers no hand-over.
  const int lock = hold_instance_lock(desktop);
  ASSERT_GE(lock, 0);

  auto& melvo = desktop.start();
  desktop.main_window();
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(melvo.wait_for_exit(10ms)) << melvo.output();
  // A tray item registering shows the start went on as an ordinary instance despite the held lock.
  EXPECT_TRUE(desktop.watcher->wait_for_registration(10s));
  close(lock);
}

}  // namespace
