#pragma once
// The text by which a type is known in the platform's messages, such as
// "melvo_lib::KisayolHaritasi": its qualified name as the compiler spells it.
#include <string_view>

namespace trellis {

template <class T>
constexpr std::string_view type_name() {
  std::string_view text = __PRETTY_FUNCTION__;
  // g++: "... type_name() [with T = melvo_lib::KisayolHaritasi; std::string_view = ...]"
  const auto begin = text.find("T = ") + 4;
  const auto end = text.find_first_of(";]", begin);
  return text.substr(begin, end - begin);
}

}  // namespace trellis
