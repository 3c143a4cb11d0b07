/*
 * A fixed table maps full command names, such as plugin:event|listen, to functions that take a
 * Call and return either a JSON value or an error text. run_platform_command looks up the name and
 * keeps the part after the bar as the bare name used in error texts. It runs the function, then
 * resolves with the value dumped as JSON or rejects with the error dumped as a JSON string. Event
 * commands edit the runtime's per-window listener lists or hand payloads to event delivery. Window
 * queries read the facts of a window the runtime knows by label.
 */
#include "trellis/page/platform_commands.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "context/semantic_version.hpp"
#include "trellis/app/event_delivery.hpp"
#include "trellis/page/page_channel.hpp"

namespace trellis::detail {

namespace {

using nlohmann::json;

// Holds references only, so a Call is valid just for the one command call that builds it.
struct Call {
  const std::shared_ptr<Runtime>& runtime;
  const std::string& label;  // the calling window
  const std::string& name;   // the command's bare name
  const json& args;
};

// A command either answers a JSON value or fails with a text.
using Result = std::expected<json, std::string>;
using Command = std::function<Result(const Call&)>;

// For example, a missing event for listen gives: invalid args `event` for command `listen`:
// command listen missing required key event.
std::string missing(const Call& call, const std::string& key) {
  return "invalid args `" + key + "` for command `" + call.name + "`: command " + call.name +
         " missing required key " + key;
}

std::expected<std::string, std::string> string_arg(const Call& call, const std::string& key) {
  // Non-object args, a missing key and a non-string value all give the same missing-key error.
  auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (it == call.args.end() || !it->is_string()) return std::unexpected(missing(call, key));
  return it->get<std::string>();
}

std::expected<std::string, std::string> event_name(const Call& call) {
  auto name = string_arg(call, "event");
  // A name that is present but invalid gets its own error; a missing name keeps string_arg's
  // error.
  if (name && !is_valid_event_name(*name)) {
    return std::unexpected("only alphanumeric, '-', '/', ':', '_' permitted for event names");
  }
  return name;
}

// The window a window command is about: the one named by "label", or the
// caller's own.
std::expected<WindowFacts, std::string> target_window(const Call& call) {
  // A label argument that is not a string is ignored, and the caller's own window is used.
  std::string label = call.label;
  if (call.args.is_object()) {
    if (auto it = call.args.find("label"); it != call.args.end() && it->is_string()) label = it->get<std::string>();
  }
  std::optional<WindowFacts> facts;
  // The label must be in window_labels and a facts callback must be installed. If either is
  // missing, or the callback returns nothing, the result is window not found.
  if (call.runtime->window_labels.contains(label) && call.runtime->window_facts) facts = call.runtime->window_facts(label);
  if (!facts) return std::unexpected("window not found");
  return *facts;
}

template <class F>
Command window_query(F query) {
  return [query](const Call& call) -> Result {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    return query(*window);
  };
}

Result listen(const Call& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto handler = call.args.find("handler");
  // Reaching here means event_name succeeded, which already required args to be an object, so find
  // is valid.
  if (handler == call.args.end() || !handler->is_number_unsigned()) return std::unexpected(missing(call, "handler"));
  const auto id = handler->get<std::uint64_t>();
  // operator[] creates the window's and the event's lists on first use. A repeated id is not added
  // twice, and the id is sent back as the answer.
  auto& ids = call.runtime->listeners[call.label][*event];
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return id;
}

Result unlisten(const Call& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto id = call.args.find("eventId");
  if (id == call.args.end() || !id->is_number_unsigned()) return std::unexpected(missing(call, "eventId"));
  auto& ids = call.runtime->listeners[call.label][*event];
  // Removes every copy of the id. An unknown id is not an error, and the lists are created even
  // when they stay empty.
  std::erase(ids, id->get<std::uint64_t>());
  return nullptr;
}

Result emit(const Call& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  // A missing payload becomes JSON null. Invalid UTF-8 in its strings is replaced when it is
  // dumped.
  const json payload = call.args.value("payload", json());
  deliver_event(*call.runtime, *event, payload.dump(-1, ' ', false, json::error_handler_t::replace));
  return nullptr;
}

Result emit_to(const Call& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  const json payload = call.args.value("payload", json());
  const std::string text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  // target may be an object with a string label or a bare label string. Anything else, null
  // included, is delivered without a target label, as emit does.
  const json target = call.args.value("target", json());
  if (target.is_object() && target.contains("label") && target["label"].is_string()) {
    const std::string label = target["label"].get<std::string>();
    deliver_event(*call.runtime, *event, text, &label);
  } else if (target.is_string()) {
    const std::string label = target.get<std::string>();
    deliver_event(*call.runtime, *event, text, &label);
  } else {
    deliver_event(*call.runtime, *event, text);
  }
  return nullptr;
}

// Built once, on first use, as a function-local static.
const std::map<std::string, Command, std::less<>>& commands() {
  static const std::map<std::string, Command, std::less<>> table = {
      {"plugin:event|listen", listen},
      {"plugin:event|unlisten", unlisten},
      {"plugin:event|emit", emit},
      {"plugin:event|emit_to", emit_to},
      {"plugin:app|version",
       [](const Call& c) -> Result { return melvo_context::to_string(c.runtime->context.package.package_version); }},
      {"plugin:app|name", [](const Call& c) -> Result { return c.runtime->context.package.package_name; }},
      {"plugin:app|trellis_version", [](const Call&) -> Result { return platform_version; }},
      {"plugin:app|identifier", [](const Call& c) -> Result { return c.runtime->context.settings.app_id; }},
      // Not installed from a bundle that says which kind it is.
      {"plugin:app|bundle_type", [](const Call&) -> Result { return nullptr; }},
      // Listeners of the application plugin serve system back buttons, which
      // desktops don't have: nothing to register.
      {"plugin:app|register_listener", [](const Call&) -> Result { return nullptr; }},
      {"plugin:app|remove_listener", [](const Call&) -> Result { return nullptr; }},
      {"plugin:app|supports_multiple_windows", [](const Call&) -> Result { return true; }},
      {"plugin:window|title", window_query([](const WindowFacts& w) -> Result { return w.title; })},
      {"plugin:window|is_visible", window_query([](const WindowFacts& w) -> Result { return w.visible; })},
      {"plugin:window|is_focused", window_query([](const WindowFacts& w) -> Result { return w.focused; })},
      {"plugin:window|inner_size", window_query([](const WindowFacts& w) -> Result {
         return json{{"width", w.inner_width}, {"height", w.inner_height}};
       })},
      {"plugin:window|scale_factor", window_query([](const WindowFacts& w) -> Result { return w.scale_factor; })},
  };
  return table;
}

}  // namespace

bool run_platform_command(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          const std::string& command, const json& args, InvokeResolver& resolver) {
  auto it = commands().find(command);
  if (it == commands().end()) return false;
  // A command found in the table always contains a bar, so for example plugin:window|title gives
  // title.
  const std::string name = command.substr(command.find('|') + 1);
  auto result = it->second(Call{runtime, label, name, args});
  if (result) {
    resolver.resolve(result->dump(-1, ' ', false, json::error_handler_t::replace));
  } else {
    // The error text is sent as a JSON string, quoted and escaped.
    resolver.reject(json(result.error()).dump(-1, ' ', false, json::error_handler_t::replace));
  }
  return true;
}

}  // namespace trellis::detail
