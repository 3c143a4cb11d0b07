#pragma once
// Which page calls the command access table lets through, and which pages
// count as the program's own (local) pages.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/url/url_view.hpp>

#include "context/command_access_table.hpp"

namespace melvo_context {

// A page is local when its scheme, host and port are those of the front end
// (a default port written out or left out is the same port), or when it is
// served under a scheme the program registered, as "<scheme>://localhost/...".
bool is_local_page(std::string_view page_url, const boost::urls::url_view& front_end_url,
                   const std::vector<std::string>& registered_schemes);

// The grants that let a call of the platform command `command_key` pass, in
// table order; nothing when the call is refused. `caller_url` is consulted
// only for a remote caller.
std::optional<std::vector<CommandGrant>> decide_command_access(const CommandAccessTable& table,
                                                               std::string_view command_key,
                                                               std::string_view window_label,
                                                               std::string_view webview_label, bool caller_is_local,
                                                               std::string_view caller_url);

// The same decision when only its outcome matters: copies no grant.
bool command_access_allowed(const CommandAccessTable& table, std::string_view command_key,
                            std::string_view window_label, std::string_view webview_label, bool caller_is_local,
                            std::string_view caller_url);

// The program's own commands skip the table for local pages while the table
// does not check them; no key names them, so every other caller is refused.
bool own_command_allowed(const CommandAccessTable& table, bool caller_is_local);

// The error a refused call answers the page with.
std::string command_not_allowed_text(std::string_view command_name);

}  // namespace melvo_context
