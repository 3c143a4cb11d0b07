#include "src/lib/kisayol_sonucu.hpp"

#include "src/lib/json_string.hpp"

namespace melvo_lib {

std::string write_json(const KisayolSonucu& sonuc) {
  // Written by hand: the members must stand in field order, and an absent
  // reason is left out rather than written as null.
  std::string out = "{\"ad\":";
  out += json_string(sonuc.ad);
  out += ",\"kayitli\":";
  out += sonuc.kayitli ? "true" : "false";
  if (sonuc.sebep) {
    out += ",\"sebep\":";
    out += json_string(*sonuc.sebep);
  }
  out += '}';
  return out;
}

std::string write_json(std::span<const KisayolSonucu> sonuclar) {
  std::string out = "[";
  for (std::size_t i = 0; i < sonuclar.size(); ++i) {
    if (i != 0) out += ',';
    out += write_json(sonuclar[i]);
  }
  out += ']';
  return out;
}

}  // namespace melvo_lib
