/*
 * Writes a shortcut event as compact JSON, with both values escaped by json_string.
 */
#include "src/lib/kisayol_olayi.hpp"

#include "src/lib/json_string.hpp"

namespace melvo_lib {

std::string write_json(const KisayolOlayi& olay) {
  // For example: {"ad":"mik","durum":"Pressed"}.
  std::string out = "{\"ad\":";
  out += json_string(olay.ad);
  out += ",\"durum\":";
  out += json_string(olay.durum);
  out += '}';
  return out;
}

}  // namespace melvo_lib
