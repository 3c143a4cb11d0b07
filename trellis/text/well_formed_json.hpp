#pragma once
// Pages write JSON that a strict reader refuses: JSON.stringify keeps a lone
// UTF-16 surrogate as an escape ("\ud800"), and a transport may hand over
// bytes that are not UTF-8. Both become U+FFFD here, so that every text a
// page can produce is read and its call answered.
#include <string>
#include <string_view>

namespace trellis {

// `text` itself when it needs no change (the usual case, without a copy);
// otherwise the repaired text, kept in `storage`. A lone surrogate escape
// becomes \uFFFD, each byte that starts no well-formed UTF-8 sequence becomes
// U+FFFD in UTF-8; escaped surrogate pairs stay as they are.
std::string_view well_formed_json_text(std::string_view text, std::string& storage);

}  // namespace trellis
