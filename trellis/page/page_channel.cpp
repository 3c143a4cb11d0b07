/*
 * Builds the page interface scripts, reads a page's message into a call, and judges and routes
 * that call. read_page_call first repairs the text into well-formed JSON and tries a byte-wise
 * match of the shape the page interface writes. Only if that fails does it parse the whole
 * message. handle_page_call checks access from the page's locality and address. It sends plugin:
 * commands to the platform table and every other command to the program's invoke handler,
 * rejecting with a JSON string when nothing answers.
 */
#include "trellis/page/page_channel.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "context/command_access_decision.hpp"
#include "trellis/page/platform_commands.hpp"
#include "trellis/text/well_formed_json.hpp"

namespace trellis::detail {

namespace {

using nlohmann::json;

// The core script becomes the body of a function of key and post. post is what the transport body
// returns when it is called with the same key.
std::string wrap_core_script(std::string_view script, const std::string& key, std::string_view transport) {
  std::string text = "(function (key, post) {\n";
  text += script;
  text += "\n})(\"" + key + "\", (function (key) {\n";
  text += transport;
  text += "\n})(\"" + key + "\"));";
  return text;
}

std::string wrap_script(std::string_view script) {
  std::string text = "(function () {\n";
  text += script;
  text += "\n})();";
  return text;
}

// Dumps the text as a JSON string literal, replacing invalid UTF-8 instead of throwing.
std::string json_text_of(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::vector<std::string> page_interface_sources(const Runtime& runtime, std::string_view transport) {
  std::vector<std::string> sources;
  const auto& scripts = runtime.context.page_interface_scripts;
  if (!scripts) return sources;
  bool first = true;
  for (std::string_view script : *scripts) {
    // Only the first entry counts as the core script, even when it is empty. An empty first script
    // is skipped, and the next one is wrapped plainly.
    if (!script.empty()) sources.push_back(first ? wrap_core_script(script, runtime.page_key, transport) : wrap_script(script));
    first = false;
  }
  return sources;
}

namespace {

// The call as the page interface writes it: {"key":"…","cmd":"…","args":…}.
// Only the arguments go through the JSON reader; any other shape, or a
// command name with escapes, is left to the whole reading.
std::optional<PageCall> read_written_call(std::string_view message, std::string_view key) {
  constexpr std::string_view key_start = "{\"key\":\"";
  constexpr std::string_view command_start = "\",\"cmd\":\"";
  constexpr std::string_view args_start = ",\"args\":";
  if (!message.starts_with(key_start)) return std::nullopt;
  message.remove_prefix(key_start.size());
  // The key is compared byte for byte as written. A key that JSON would escape never matches here
  // and falls through to the full parse, which compares the decoded key.
  if (!message.starts_with(key)) return std::nullopt;
  message.remove_prefix(key.size());
  if (!message.starts_with(command_start)) return std::nullopt;
  message.remove_prefix(command_start.size());
  // The name ends at the first quote. A name holding a backslash or a control byte is left to the
  // full parse, which decodes escapes.
  const auto name_end = message.find('"');
  if (name_end == std::string_view::npos) return std::nullopt;
  const std::string_view name = message.substr(0, name_end);
  if (std::any_of(name.begin(), name.end(), [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; })) {
    return std::nullopt;
  }
  message.remove_prefix(name_end + 1);
  // args must be the last member, closed by the message's final brace. For example,
  // {"key":"k","cmd":"c","args":{"a":1}} leaves {"a":1}.
  if (!message.starts_with(args_start) || !message.ends_with('}')) return std::nullopt;
  message.remove_prefix(args_start.size());
  message.remove_suffix(1);
  // Most calls carry no arguments: no reader to set up for those.
  if (message == "{}") return PageCall{std::string(name), json::object()};
  json args = json::parse(message.begin(), message.end(), nullptr, false);
  // Arguments that fail to parse end the reading with nothing; the full parse is not tried.
  if (args.is_discarded()) return std::nullopt;
  return PageCall{std::string(name), std::move(args)};
}

}  // namespace

std::optional<PageCall> read_page_call(std::string_view message, std::string_view key) {
  std::string repaired;
  message = well_formed_json_text(message, repaired);
  if (auto call = read_written_call(message, key)) return call;
  json parsed = json::parse(message.begin(), message.end(), nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto found_key = parsed.find("key");
  auto command = parsed.find("cmd");
  if (found_key == parsed.end() || !found_key->is_string() || command == parsed.end() || !command->is_string()) {
    return std::nullopt;
  }
  if (found_key->get_ref<const std::string&>() != key) return std::nullopt;
  PageCall call;
  call.command = std::move(command->get_ref<std::string&>());
  // A bytes array takes priority over args. Any element that is not an unsigned number becomes 0,
  // and larger numbers keep only their low byte.
  if (auto bytes = parsed.find("bytes"); bytes != parsed.end() && bytes->is_array()) {
    std::vector<std::uint8_t> raw;
    raw.reserve(bytes->size());
    for (const auto& b : *bytes) raw.push_back(b.is_number_unsigned() ? static_cast<std::uint8_t>(b.get<unsigned>()) : 0);
    call.body = std::move(raw);
  } else if (auto args = parsed.find("args"); args != parsed.end()) {
    call.body = std::move(*args);
  } else {
    call.body = json::object();
  }
  return call;
}

bool is_local_address(const Runtime& runtime, std::string_view url) {
  std::vector<std::string> schemes;
  for (const auto& [scheme, handler] : runtime.hooks.uri_schemes) schemes.push_back(scheme);
  return melvo_context::is_local_page(url, runtime.context.settings.build.front_end_url, schemes);
}

void handle_page_call(const std::shared_ptr<Runtime>& runtime, const std::string& label, bool page_is_local,
                      std::string_view page_url, PageCall call, InvokeResolver resolver) {
  const std::string& command = call.command;
  const auto& context = runtime->context;
  const auto refuse = [&] { resolver.reject(json_text_of(melvo_context::command_not_allowed_text(command))); };
  // A remote page's address is matched against the grants' patterns.
  if (page_is_local) page_url = {};

  if (command.starts_with("plugin:")) {
    // A plugin command is checked against the access table with the caller's label and, for a
    // remote page only, its address.
    if (!melvo_context::command_access_allowed(context.access_table, command, label, label, page_is_local, page_url)) {
      return refuse();
    }
    // A byte body carries no JSON, so such calls get an empty object as their arguments.
    const json* args = std::get_if<json>(&call.body);
    static const json empty = json::object();
    if (!run_platform_command(runtime, label, command, args != nullptr ? *args : empty, resolver)) {
      // false means only that the table has no such command; otherwise run_platform_command has
      // already answered through resolver.
      resolver.reject(json_text_of("Command " + command + " not found"));
    }
    return;
  }

  // The program's own commands pass one check that depends only on locality, not on the command's
  // name.
  if (!melvo_context::own_command_allowed(context.access_table, page_is_local)) return refuse();
  bool handled = false;
  Invoke invoke{command, std::move(call.body), App(runtime), label, label, std::move(resolver), {}};
  if (runtime->hooks.invoke_handler) handled = runtime->hooks.invoke_handler(invoke);
  // When no handler is installed, or the handler does not take the command, the caller is rejected
  // with a not-found text.
  if (!handled) invoke.resolver.reject(json_text_of("Command " + command + " not found"));
}

// Drops every event listener registered under the window's label.
void forget_page_listeners(Runtime& runtime, const std::string& label) { runtime.listeners.erase(label); }

}  // namespace trellis::detail
