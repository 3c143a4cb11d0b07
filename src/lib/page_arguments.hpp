#pragma once
// Reading the named arguments of a page command, and the error texts the page
// gets when they cannot be read.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/lib/kisayollar.hpp"
#include "trellis/app/invoke_body.hpp"

namespace melvo_lib {

// The member of the call's arguments whose key is exactly `argument`. The
// error is the reason alone: a bytes payload, or no such member (arguments
// that are not an object have no members).
std::expected<const nlohmann::json*, std::string> find_argument(const trellis::InvokeBody& body,
                                                                std::string_view command,
                                                                std::string_view argument);

// "invalid args `<argument>` for command `<command>`: <reason>"
std::string argument_error(std::string_view command, std::string_view argument,
                           std::string_view reason);

// "invalid type: <found>, expected <expectation>"
std::string invalid_type_reason(const nlohmann::json& found, std::string_view expectation);

// "invalid length <count>, expected <expectation>"
std::string invalid_length_reason(std::size_t count, std::string_view expectation);

// "missing field `<field>`"
std::string missing_field_reason(std::string_view field);

// How a reason names the value it was given: null, boolean `true`,
// integer `1`, floating point `1.5`, string "...", sequence or map.
std::string describe_json_value(const nlohmann::json& value);

// The argument `muted` of mikrofon_etiketi: only true or false. The error is
// the whole text for the page.
std::expected<bool, std::string> read_muted(const trellis::InvokeBody& body);

// The argument `kisayollar` of kisayollari_ayarla. The error is the whole
// text for the page.
std::expected<Kisayollar, std::string> read_kisayollar_argument(const trellis::InvokeBody& body);

}  // namespace melvo_lib
