#pragma once
// The argument of kisayollari_ayarla: the key-sequence texts of the three
// shortcuts, read from the page's JSON.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace melvo_lib {

struct Kisayollar {
  std::string ptt;
  std::string mik;
  std::string kulaklik;
};

// Accepts an object with the string members "ptt", "mik" and "kulaklik"
// (others ignored) or an array of exactly three strings in that order. Any
// string is taken, the empty one included. The error is the reason alone,
// without the text that names the argument and the command.
std::expected<Kisayollar, std::string> read_kisayollar(const nlohmann::json& value);

}  // namespace melvo_lib
