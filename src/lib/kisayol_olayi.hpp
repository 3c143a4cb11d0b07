#pragma once
// The payload of the kisayol event, and its JSON form.
#include <string>

namespace melvo_lib {

struct KisayolOlayi {
  std::string ad;
  std::string durum;  // "Pressed" or "Released"
};

// {"ad":...,"durum":...}, compact, in that member order.
std::string write_json(const KisayolOlayi& olay);

}  // namespace melvo_lib
