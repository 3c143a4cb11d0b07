/*
 * Routes a page call, by its exact command name, to one of two supplied handlers. It reads the
 * argument, runs the handler, and answers the resolver: null or a JSON array on success, or a JSON
 * string on rejection.
 */
#include "src/lib/dispatch_page_command.hpp"

#include "src/lib/json_string.hpp"
#include "src/lib/page_arguments.hpp"

namespace melvo_lib {

bool dispatch_page_command(trellis::Invoke& call, const PageCommands& commands) {
  // The whole name, byte for byte: no trimming, no case folding.
  if (call.command == "mikrofon_etiketi" && commands.mikrofon_etiketi) {
    // A bad argument is rejected before the handler runs, with the full argument_error text.
    auto muted = read_muted(call.body);
    if (!muted) {
      call.resolver.reject(json_string(muted.error()));
      return true;
    }
    auto done = commands.mikrofon_etiketi(call.app, *muted);
    if (done) {
      call.resolver.resolve("null");
    } else {
      call.resolver.reject(json_string(done.error()));
    }
    return true;
  }
  if (call.command == "kisayollari_ayarla" && commands.kisayollari_ayarla) {
    auto kisayollar = read_kisayollar_argument(call.body);
    if (!kisayollar) {
      call.resolver.reject(json_string(kisayollar.error()));
      return true;
    }
    // The results are written as a JSON array in the order the handler returned them.
    auto sonuclar = commands.kisayollari_ayarla(call.app, std::move(*kisayollar));
    if (sonuclar) {
      call.resolver.resolve(write_json(std::span<const KisayolSonucu>(*sonuclar)));
    } else {
      call.resolver.reject(json_string(sonuclar.error()));
    }
    return true;
  }
  // Other names, and known names whose handler is empty, are left to the caller.
  return false;
}

}  // namespace melvo_lib
