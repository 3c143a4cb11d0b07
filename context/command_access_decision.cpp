/*
 * Answers whether a page call passes the command access table, and whether a page counts as local.
 * for_each_admitting_grant is the one walk over a command's grants. decide_command_access collects
 * every grant it admits, while command_access_allowed stops at the first one. is_local_page
 * supplies the caller_is_local flag that origin matching depends on.
 */
#include "context/command_access_decision.hpp"

#include <algorithm>

#include "trellis/patterns/page_address.hpp"

namespace melvo_context {

namespace {

// Only ASCII letters are folded, so the result does not depend on the locale.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A local grant admits only local callers, and a remote grant only non-local callers whose URL
// matches. A local page can therefore never pass through a remote grant, even when its URL
// matches.
bool origin_admits(const PageOrigin& origin, bool caller_is_local, std::string_view caller_url) {
  if (std::holds_alternative<LocalOrigin>(origin)) return caller_is_local;
  return !caller_is_local && std::get<RemoteOrigin>(origin).pattern.matches(caller_url);
}

// An empty pattern list matches nothing.
bool any_matches(const std::vector<trellis::GlobPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const trellis::GlobPattern& pattern) { return pattern.matches(label); });
}

}  // namespace

bool is_local_page(std::string_view page_url, const boost::urls::url_view& front_end_url,
                   const std::vector<std::string>& registered_schemes) {
  // A page address that does not parse is never local.
  const std::optional<trellis::PageAddress> page = trellis::parse_page_address(page_url);
  if (!page) return false;

  // This platform serves no embedded front-end files, so it has no local
  // host of its own that could admit a page.

  const std::optional<trellis::PageAddress> front_end =
      trellis::parse_page_address(std::string_view(front_end_url.buffer().data(), front_end_url.buffer().size()));
  // Only protocol, hostname and port are compared, so any path on the front-end host is local.
  if (front_end && page->protocol == front_end->protocol && page->hostname == front_end->hostname &&
      page->port == front_end->port) {
    return true;
  }

  // Pages of a registered scheme come as "<scheme>://localhost/...".
  if (page->hostname != "localhost") return false;
  // Scheme names are lowercased before they are compared with the page's protocol.
  return std::any_of(registered_schemes.begin(), registered_schemes.end(),
                     [&](const std::string& scheme) { return lower_ascii(scheme) == page->protocol; });
}

namespace {

// Calls take(grant) for every grant that lets the call pass, in table order,
// until take returns false.
template <class Take>
void for_each_admitting_grant(const CommandAccessTable& table, std::string_view command_key,
                              std::string_view window_label, std::string_view webview_label, bool caller_is_local,
                              std::string_view caller_url, Take take) {
  const auto denied = table.denied.find(command_key);
  // A denied entry refuses the command outright, whatever the allowed list holds.
  if (denied != table.denied.end()) return;
  const auto entry = table.allowed.find(command_key);
  // A command with no allowed entry is refused.
  if (entry == table.allowed.end()) return;
  for (const CommandGrant& grant : entry->second) {
    if (!origin_admits(grant.page_origin, caller_is_local, caller_url)) continue;
    // Either a webview pattern or a window pattern is enough. Grants built by
    // build_command_access_table have no webview patterns, so only the window label decides.
    if (any_matches(grant.webview_patterns, webview_label) || any_matches(grant.window_patterns, window_label)) {
      // A false return from take ends the walk.
      if (!take(grant)) return;
    }
  }
}

}  // namespace

std::optional<std::vector<CommandGrant>> decide_command_access(const CommandAccessTable& table,
                                                               std::string_view command_key,
                                                               std::string_view window_label,
                                                               std::string_view webview_label, bool caller_is_local,
                                                               std::string_view caller_url) {
  std::vector<CommandGrant> selected;
  for_each_admitting_grant(table, command_key, window_label, webview_label, caller_is_local, caller_url,
                           [&](const CommandGrant& grant) {
                             selected.push_back(grant);
                             return true;
                           });
  // An empty result becomes nullopt, so callers never get an empty vector.
  if (selected.empty()) return std::nullopt;
  return selected;
}

bool command_access_allowed(const CommandAccessTable& table, std::string_view command_key,
                            std::string_view window_label, std::string_view webview_label, bool caller_is_local,
                            std::string_view caller_url) {
  bool allowed = false;
  for_each_admitting_grant(table, command_key, window_label, webview_label, caller_is_local, caller_url,
                           [&](const CommandGrant&) {
                             allowed = true;
                             // Returning false stops the walk at the first admitting grant, and
                             // nothing is copied.
                             return false;
                           });
  return allowed;
}

bool own_command_allowed(const CommandAccessTable& table, bool caller_is_local) {
  // build_command_access_table sets checks_own_commands false, so with that table every local
  // caller passes and every remote one is refused.
  return caller_is_local && !table.checks_own_commands;
}

std::string command_not_allowed_text(std::string_view command_name) {
  // The command name is inserted verbatim into the refusal text.
  return "Command " + std::string(command_name) + " not allowed by ACL";
}

}  // namespace melvo_context
