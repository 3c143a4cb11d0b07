# Shared by the run and test scripts: the loopback build that points the
# program at the bundled fixture front end.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
# MELVO_FIXTURE_PORT moves it, for runs beside other builds on one machine.
fixture_port="${MELVO_FIXTURE_PORT:-47831}"
fixture_url="http://127.0.0.1:${fixture_port}/"
build_dir="${MELVO_BUILD_DIR:-$root/build-loopback}"

configure_loopback_build() {
  cmake -S "$root" -B "$build_dir" -G Ninja -DMELVO_FRONT_END_URL="$fixture_url" "$@" >/dev/null
}

# Test processes at once: two more than the processors, as the end-to-end
# tests spend much of their time waiting (on timers, the X server, the web
# engine; about 0.7 of a processor each on average) and the ones that count
# against waits run alone anyway; more makes the machine too slow for the
# tests' waits. At most one for each GiB of memory available (a test's
# desktop and engine take up to about one).
test_jobs() {
  local jobs=$(($(nproc) + 2)) memory
  memory=$(awk '/^MemAvailable:/ {print int($2 / 1048576)}' /proc/meminfo)
  if [ "$memory" -lt "$jobs" ]; then jobs=$memory; fi
  if [ "$jobs" -lt "$(nproc)" ]; then jobs=$(nproc); fi
  echo "$jobs"
}
