#include "bench/bench_desktop.hpp"

#include "tests/e2e/harness/melvo_app.hpp"

namespace bench {

std::map<std::string, std::string> BenchDesktop::environment() const {
  auto env = e2e::MelvoApp::environment(x.display(), home);
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  env["XDG_RUNTIME_DIR"] = runtime.path();  // made closed to others (0700)
  // The bus has no accessibility service; GTK would wait for it.
  env.emplace("NO_AT_BRIDGE", "1");
  // The sound server keeps its socket in the home's runtime folder.
  if (sound) env["PULSE_SERVER"] = "unix:" + home.path() + "/runtime/pulse/native";
  return env;
}

}  // namespace bench
