#pragma once
// The answer of kisayollari_ayarla for one shortcut, and its JSON form.
#include <optional>
#include <span>
#include <string>

namespace melvo_lib {

struct KisayolSonucu {
  std::string ad;
  bool kayitli = false;
  std::optional<std::string> sebep;
};

// {"ad":...,"kayitli":...} followed by "sebep" only when it is present.
std::string write_json(const KisayolSonucu& sonuc);

// "[" the records in order, separated by ",", "]".
std::string write_json(std::span<const KisayolSonucu> sonuclar);

}  // namespace melvo_lib
