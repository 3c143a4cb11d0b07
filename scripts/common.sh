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
