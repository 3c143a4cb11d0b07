/*
 * Holds two constant tables: key_entries gives each key the name that text forms show, and
 * accepted_names lists the upper-case tokens a key-sequence text may use. From these, three
 * lookups are built at compile time: the keys in number order, a name slot for each of the 256
 * possible key numbers, and the accepted names sorted for binary search. The static_asserts check
 * order, uniqueness and name length, so a bad edit to either table stops the build instead of
 * misleading a lookup. The public functions only hand out spans over these arrays or index into
 * them, so they allocate nothing and are noexcept.
 */
#include "trellis/shortcuts/shortcut_key.hpp"

#include <algorithm>
#include <array>

namespace trellis {

namespace {

// Pairs a key with the name text forms print for it, spelled like its enumerator.
struct KeyEntry {
  ShortcutKey key;
  // Points at a string literal, so the view stays valid for the whole run.
  std::string_view name;
};

// In key-number order.
constexpr std::array<KeyEntry, 117> key_entries{{
    {ShortcutKey::Backquote, "Backquote"},
    {ShortcutKey::Backslash, "Backslash"},
    {ShortcutKey::BracketLeft, "BracketLeft"},
    {ShortcutKey::BracketRight, "BracketRight"},
    {ShortcutKey::Comma, "Comma"},
    {ShortcutKey::Digit0, "Digit0"},
    {ShortcutKey::Digit1, "Digit1"},
    {ShortcutKey::Digit2, "Digit2"},
    {ShortcutKey::Digit3, "Digit3"},
    {ShortcutKey::Digit4, "Digit4"},
    {ShortcutKey::Digit5, "Digit5"},
    {ShortcutKey::Digit6, "Digit6"},
    {ShortcutKey::Digit7, "Digit7"},
    {ShortcutKey::Digit8, "Digit8"},
    {ShortcutKey::Digit9, "Digit9"},
    {ShortcutKey::Equal, "Equal"},
    {ShortcutKey::KeyA, "KeyA"},
    {ShortcutKey::KeyB, "KeyB"},
    {ShortcutKey::KeyC, "KeyC"},
    {ShortcutKey::KeyD, "KeyD"},
    {ShortcutKey::KeyE, "KeyE"},
    {ShortcutKey::KeyF, "KeyF"},
    {ShortcutKey::KeyG, "KeyG"},
    {ShortcutKey::KeyH, "KeyH"},
    {ShortcutKey::KeyI, "KeyI"},
    {ShortcutKey::KeyJ, "KeyJ"},
    {ShortcutKey::KeyK, "KeyK"},
    {ShortcutKey::KeyL, "KeyL"},
    {ShortcutKey::KeyM, "KeyM"},
    {ShortcutKey::KeyN, "KeyN"},
    {ShortcutKey::KeyO, "KeyO"},
    {ShortcutKey::KeyP, "KeyP"},
    {ShortcutKey::KeyQ, "KeyQ"},
    {ShortcutKey::KeyR, "KeyR"},
    {ShortcutKey::KeyS, "KeyS"},
    {ShortcutKey::KeyT, "KeyT"},
    {ShortcutKey::KeyU, "KeyU"},
    {ShortcutKey::KeyV, "KeyV"},
    {ShortcutKey::KeyW, "KeyW"},
    {ShortcutKey::KeyX, "KeyX"},
    {ShortcutKey::KeyY, "KeyY"},
    {ShortcutKey::KeyZ, "KeyZ"},
    {ShortcutKey::Minus, "Minus"},
    {ShortcutKey::Period, "Period"},
    {ShortcutKey::Quote, "Quote"},
    {ShortcutKey::Semicolon, "Semicolon"},
    {ShortcutKey::Slash, "Slash"},
    {ShortcutKey::Backspace, "Backspace"},
    {ShortcutKey::CapsLock, "CapsLock"},
    {ShortcutKey::Enter, "Enter"},
    {ShortcutKey::Space, "Space"},
    {ShortcutKey::Tab, "Tab"},
    {ShortcutKey::Delete, "Delete"},
    {ShortcutKey::End, "End"},
    {ShortcutKey::Home, "Home"},
    {ShortcutKey::Insert, "Insert"},
    {ShortcutKey::PageDown, "PageDown"},
    {ShortcutKey::PageUp, "PageUp"},
    {ShortcutKey::ArrowDown, "ArrowDown"},
    {ShortcutKey::ArrowLeft, "ArrowLeft"},
    {ShortcutKey::ArrowRight, "ArrowRight"},
    {ShortcutKey::ArrowUp, "ArrowUp"},
    {ShortcutKey::NumLock, "NumLock"},
    {ShortcutKey::Numpad0, "Numpad0"},
    {ShortcutKey::Numpad1, "Numpad1"},
    {ShortcutKey::Numpad2, "Numpad2"},
    {ShortcutKey::Numpad3, "Numpad3"},
    {ShortcutKey::Numpad4, "Numpad4"},
    {ShortcutKey::Numpad5, "Numpad5"},
    {ShortcutKey::Numpad6, "Numpad6"},
    {ShortcutKey::Numpad7, "Numpad7"},
    {ShortcutKey::Numpad8, "Numpad8"},
    {ShortcutKey::Numpad9, "Numpad9"},
    {ShortcutKey::NumpadAdd, "NumpadAdd"},
    {ShortcutKey::NumpadDecimal, "NumpadDecimal"},
    {ShortcutKey::NumpadDivide, "NumpadDivide"},
    {ShortcutKey::NumpadEnter, "NumpadEnter"},
    {ShortcutKey::NumpadEqual, "NumpadEqual"},
    {ShortcutKey::NumpadMultiply, "NumpadMultiply"},
    {ShortcutKey::NumpadSubtract, "NumpadSubtract"},
    {ShortcutKey::Escape, "Escape"},
    {ShortcutKey::PrintScreen, "PrintScreen"},
    {ShortcutKey::ScrollLock, "ScrollLock"},
    {ShortcutKey::Pause, "Pause"},
    {ShortcutKey::MediaPlayPause, "MediaPlayPause"},
    {ShortcutKey::MediaStop, "MediaStop"},
    {ShortcutKey::MediaTrackNext, "MediaTrackNext"},
    {ShortcutKey::MediaTrackPrevious, "MediaTrackPrevious"},
    {ShortcutKey::AudioVolumeDown, "AudioVolumeDown"},
    {ShortcutKey::AudioVolumeMute, "AudioVolumeMute"},
    {ShortcutKey::AudioVolumeUp, "AudioVolumeUp"},
    {ShortcutKey::F1, "F1"},
    {ShortcutKey::F2, "F2"},
    {ShortcutKey::F3, "F3"},
    {ShortcutKey::F4, "F4"},
    {ShortcutKey::F5, "F5"},
    {ShortcutKey::F6, "F6"},
    {ShortcutKey::F7, "F7"},
    {ShortcutKey::F8, "F8"},
    {ShortcutKey::F9, "F9"},
    {ShortcutKey::F10, "F10"},
    {ShortcutKey::F11, "F11"},
    {ShortcutKey::F12, "F12"},
    {ShortcutKey::F13, "F13"},
    {ShortcutKey::F14, "F14"},
    {ShortcutKey::F15, "F15"},
    {ShortcutKey::F16, "F16"},
    {ShortcutKey::F17, "F17"},
    {ShortcutKey::F18, "F18"},
    {ShortcutKey::F19, "F19"},
    {ShortcutKey::F20, "F20"},
    {ShortcutKey::F21, "F21"},
    {ShortcutKey::F22, "F22"},
    {ShortcutKey::F23, "F23"},
    {ShortcutKey::F24, "F24"},
    {ShortcutKey::MediaPause, "MediaPause"},
    {ShortcutKey::MediaPlay, "MediaPlay"},
}};

// Every token the parse can match, in upper-case ASCII. A key may have several tokens, such as ESC
// and ESCAPE or NUM0 and NUMPAD0, but each token must lead to one key. The size must match the
// initialisers exactly. Too many will not compile. Too few leaves default entries with empty
// names, which the check on name lengths below rejects. Adding a token therefore means raising the
// count as well.
constexpr std::array<ShortcutKeyName, 193> accepted_names{{
    {"A", ShortcutKey::KeyA}, {"KEYA", ShortcutKey::KeyA},
    {"B", ShortcutKey::KeyB}, {"KEYB", ShortcutKey::KeyB},
    {"C", ShortcutKey::KeyC}, {"KEYC", ShortcutKey::KeyC},
    {"D", ShortcutKey::KeyD}, {"KEYD", ShortcutKey::KeyD},
    {"E", ShortcutKey::KeyE}, {"KEYE", ShortcutKey::KeyE},
    {"F", ShortcutKey::KeyF}, {"KEYF", ShortcutKey::KeyF},
    {"G", ShortcutKey::KeyG}, {"KEYG", ShortcutKey::KeyG},
    {"H", ShortcutKey::KeyH}, {"KEYH", ShortcutKey::KeyH},
    {"I", ShortcutKey::KeyI}, {"KEYI", ShortcutKey::KeyI},
    {"J", ShortcutKey::KeyJ}, {"KEYJ", ShortcutKey::KeyJ},
    {"K", ShortcutKey::KeyK}, {"KEYK", ShortcutKey::KeyK},
    {"L", ShortcutKey::KeyL}, {"KEYL", ShortcutKey::KeyL},
    {"M", ShortcutKey::KeyM}, {"KEYM", ShortcutKey::KeyM},
    {"N", ShortcutKey::KeyN}, {"KEYN", ShortcutKey::KeyN},
    {"O", ShortcutKey::KeyO}, {"KEYO", ShortcutKey::KeyO},
    {"P", ShortcutKey::KeyP}, {"KEYP", ShortcutKey::KeyP},
    {"Q", ShortcutKey::KeyQ}, {"KEYQ", ShortcutKey::KeyQ},
    {"R", ShortcutKey::KeyR}, {"KEYR", ShortcutKey::KeyR},
    {"S", ShortcutKey::KeyS}, {"KEYS", ShortcutKey::KeyS},
    {"T", ShortcutKey::KeyT}, {"KEYT", ShortcutKey::KeyT},
    {"U", ShortcutKey::KeyU}, {"KEYU", ShortcutKey::KeyU},
    {"V", ShortcutKey::KeyV}, {"KEYV", ShortcutKey::KeyV},
    {"W", ShortcutKey::KeyW}, {"KEYW", ShortcutKey::KeyW},
    {"X", ShortcutKey::KeyX}, {"KEYX", ShortcutKey::KeyX},
    {"Y", ShortcutKey::KeyY}, {"KEYY", ShortcutKey::KeyY},
    {"Z", ShortcutKey::KeyZ}, {"KEYZ", ShortcutKey::KeyZ},
    {"0", ShortcutKey::Digit0}, {"DIGIT0", ShortcutKey::Digit0},
    {"1", ShortcutKey::Digit1}, {"DIGIT1", ShortcutKey::Digit1},
    {"2", ShortcutKey::Digit2}, {"DIGIT2", ShortcutKey::Digit2},
    {"3", ShortcutKey::Digit3}, {"DIGIT3", ShortcutKey::Digit3},
    {"4", ShortcutKey::Digit4}, {"DIGIT4", ShortcutKey::Digit4},
    {"5", ShortcutKey::Digit5}, {"DIGIT5", ShortcutKey::Digit5},
    {"6", ShortcutKey::Digit6}, {"DIGIT6", ShortcutKey::Digit6},
    {"7", ShortcutKey::Digit7}, {"DIGIT7", ShortcutKey::Digit7},
    {"8", ShortcutKey::Digit8}, {"DIGIT8", ShortcutKey::Digit8},
    {"9", ShortcutKey::Digit9}, {"DIGIT9", ShortcutKey::Digit9},
    {"`", ShortcutKey::Backquote}, {"BACKQUOTE", ShortcutKey::Backquote},
    {"\\", ShortcutKey::Backslash}, {"BACKSLASH", ShortcutKey::Backslash},
    {"[", ShortcutKey::BracketLeft}, {"BRACKETLEFT", ShortcutKey::BracketLeft},
    {"]", ShortcutKey::BracketRight}, {"BRACKETRIGHT", ShortcutKey::BracketRight},
    {",", ShortcutKey::Comma}, {"COMMA", ShortcutKey::Comma},
    {"=", ShortcutKey::Equal}, {"EQUAL", ShortcutKey::Equal},
    {"-", ShortcutKey::Minus}, {"MINUS", ShortcutKey::Minus},
    {".", ShortcutKey::Period}, {"PERIOD", ShortcutKey::Period},
    {"'", ShortcutKey::Quote}, {"QUOTE", ShortcutKey::Quote},
    {";", ShortcutKey::Semicolon}, {"SEMICOLON", ShortcutKey::Semicolon},
    {"/", ShortcutKey::Slash}, {"SLASH", ShortcutKey::Slash},
    {"F1", ShortcutKey::F1},
    {"F2", ShortcutKey::F2},
    {"F3", ShortcutKey::F3},
    {"F4", ShortcutKey::F4},
    {"F5", ShortcutKey::F5},
    {"F6", ShortcutKey::F6},
    {"F7", ShortcutKey::F7},
    {"F8", ShortcutKey::F8},
    {"F9", ShortcutKey::F9},
    {"F10", ShortcutKey::F10},
    {"F11", ShortcutKey::F11},
    {"F12", ShortcutKey::F12},
    {"F13", ShortcutKey::F13},
    {"F14", ShortcutKey::F14},
    {"F15", ShortcutKey::F15},
    {"F16", ShortcutKey::F16},
    {"F17", ShortcutKey::F17},
    {"F18", ShortcutKey::F18},
    {"F19", ShortcutKey::F19},
    {"F20", ShortcutKey::F20},
    {"F21", ShortcutKey::F21},
    {"F22", ShortcutKey::F22},
    {"F23", ShortcutKey::F23},
    {"F24", ShortcutKey::F24},
    {"BACKSPACE", ShortcutKey::Backspace},
    {"TAB", ShortcutKey::Tab},
    {"ENTER", ShortcutKey::Enter},
    {"SPACE", ShortcutKey::Space},
    {"ESC", ShortcutKey::Escape}, {"ESCAPE", ShortcutKey::Escape},
    {"DELETE", ShortcutKey::Delete},
    {"INSERT", ShortcutKey::Insert},
    {"HOME", ShortcutKey::Home},
    {"END", ShortcutKey::End},
    {"PAGEUP", ShortcutKey::PageUp},
    {"PAGEDOWN", ShortcutKey::PageDown},
    {"UP", ShortcutKey::ArrowUp}, {"ARROWUP", ShortcutKey::ArrowUp},
    {"DOWN", ShortcutKey::ArrowDown}, {"ARROWDOWN", ShortcutKey::ArrowDown},
    {"LEFT", ShortcutKey::ArrowLeft}, {"ARROWLEFT", ShortcutKey::ArrowLeft},
    {"RIGHT", ShortcutKey::ArrowRight}, {"ARROWRIGHT", ShortcutKey::ArrowRight},
    {"CAPSLOCK", ShortcutKey::CapsLock},
    {"NUMLOCK", ShortcutKey::NumLock},
    {"SCROLLLOCK", ShortcutKey::ScrollLock},
    {"PRINTSCREEN", ShortcutKey::PrintScreen},
    {"PAUSE", ShortcutKey::Pause}, {"PAUSEBREAK", ShortcutKey::Pause},
    {"NUM0", ShortcutKey::Numpad0}, {"NUMPAD0", ShortcutKey::Numpad0},
    {"NUM1", ShortcutKey::Numpad1}, {"NUMPAD1", ShortcutKey::Numpad1},
    {"NUM2", ShortcutKey::Numpad2}, {"NUMPAD2", ShortcutKey::Numpad2},
    {"NUM3", ShortcutKey::Numpad3}, {"NUMPAD3", ShortcutKey::Numpad3},
    {"NUM4", ShortcutKey::Numpad4}, {"NUMPAD4", ShortcutKey::Numpad4},
    {"NUM5", ShortcutKey::Numpad5}, {"NUMPAD5", ShortcutKey::Numpad5},
    {"NUM6", ShortcutKey::Numpad6}, {"NUMPAD6", ShortcutKey::Numpad6},
    {"NUM7", ShortcutKey::Numpad7}, {"NUMPAD7", ShortcutKey::Numpad7},
    {"NUM8", ShortcutKey::Numpad8}, {"NUMPAD8", ShortcutKey::Numpad8},
    {"NUM9", ShortcutKey::Numpad9}, {"NUMPAD9", ShortcutKey::Numpad9},
    {"NUMADD", ShortcutKey::NumpadAdd}, {"NUMPLUS", ShortcutKey::NumpadAdd}, {"NUMPADADD", ShortcutKey::NumpadAdd}, {"NUMPADPLUS", ShortcutKey::NumpadAdd},
    {"NUMSUBTRACT", ShortcutKey::NumpadSubtract}, {"NUMPADSUBTRACT", ShortcutKey::NumpadSubtract},
    {"NUMMULTIPLY", ShortcutKey::NumpadMultiply}, {"NUMPADMULTIPLY", ShortcutKey::NumpadMultiply},
    {"NUMDIVIDE", ShortcutKey::NumpadDivide}, {"NUMPADDIVIDE", ShortcutKey::NumpadDivide},
    {"NUMDECIMAL", ShortcutKey::NumpadDecimal}, {"NUMPADDECIMAL", ShortcutKey::NumpadDecimal},
    {"NUMENTER", ShortcutKey::NumpadEnter}, {"NUMPADENTER", ShortcutKey::NumpadEnter},
    {"NUMEQUAL", ShortcutKey::NumpadEqual}, {"NUMPADEQUAL", ShortcutKey::NumpadEqual},
    {"MEDIAPLAY", ShortcutKey::MediaPlay},
    {"MEDIAPAUSE", ShortcutKey::MediaPause},
    {"MEDIAPLAYPAUSE", ShortcutKey::MediaPlayPause},
    {"MEDIASTOP", ShortcutKey::MediaStop},
    {"MEDIATRACKNEXT", ShortcutKey::MediaTrackNext},
    {"MEDIATRACKPREV", ShortcutKey::MediaTrackPrevious}, {"MEDIATRACKPREVIOUS", ShortcutKey::MediaTrackPrevious},
    {"VOLUMEUP", ShortcutKey::AudioVolumeUp}, {"AUDIOVOLUMEUP", ShortcutKey::AudioVolumeUp},
    {"VOLUMEDOWN", ShortcutKey::AudioVolumeDown}, {"AUDIOVOLUMEDOWN", ShortcutKey::AudioVolumeDown},
    {"VOLUMEMUTE", ShortcutKey::AudioVolumeMute}, {"AUDIOVOLUMEMUTE", ShortcutKey::AudioVolumeMute},
}};

// Copies only the keys out of key_entries so that all_shortcut_keys can return a plain span of
// keys. The order is key_entries' order, which the first static_assert below forces to ascend by
// key number.
constexpr std::array<ShortcutKey, key_entries.size()> keys_in_order = [] {
  std::array<ShortcutKey, key_entries.size()> keys{};
  // If key_entries' count were larger than its initialisers, the default entries at the end would
  // hold key number 0 after MediaPlay's 207. The sortedness check would then fail the build.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = key_entries[i].key;
  return keys;
}();

// One slot per possible uint8_t key number. A slot is filled only for numbers in key_entries, and
// every other slot keeps a default-constructed view, which key_name returns for a number that is
// no key. For example, slot 19 holds KeyA, but slot 16 stays unset because no enumerator lies
// between Equal at 15 and KeyA at 19.
constexpr std::array<std::string_view, 256> names_by_number = [] {
  std::array<std::string_view, 256> names{};
  // The uint8_t cast keeps every index below 256. Because key numbers strictly ascend, as checked
  // below, each slot is written at most once.
  for (const KeyEntry& entry : key_entries) names[static_cast<std::uint8_t>(entry.key)] = entry.name;
  return names;
}();

// A sorted copy of accepted_names, made by std::ranges::sort during constant evaluation. It uses
// string_view's byte-wise ordering, the same ordering find_shortcut_key's lower_bound and equality
// test rely on. Punctuation tokens such as the apostrophe, the comma and the digits sort before
// the letters.
constexpr std::array<ShortcutKeyName, accepted_names.size()> names_sorted = [] {
  std::array<ShortcutKeyName, accepted_names.size()> sorted = accepted_names;
  // Sorting on the name alone puts equal names next to each other, which the duplicate check below
  // relies on.
  std::ranges::sort(sorted, {}, &ShortcutKeyName::name);
  return sorted;
}();

// Key numbers must ascend through key_entries, so all_shortcut_keys really comes in number order.
static_assert(std::ranges::is_sorted(keys_in_order, std::ranges::less{}, [](ShortcutKey key) {
  return static_cast<std::uint8_t>(key);
}));
// With the order already ascending, no two equal neighbours means no key is listed twice, so the
// numbers strictly ascend.
static_assert(std::ranges::adjacent_find(keys_in_order) == keys_in_order.end());
// Equal names sit side by side once sorted, so this catches a token given for two keys, and also a
// row that is simply duplicated.
static_assert(std::ranges::adjacent_find(names_sorted, {}, &ShortcutKeyName::name) == names_sorted.end(),
              "an accepted name must name one key");
// Names must be non-empty and no longer than longest_shortcut_key_name, so the parse can reject
// longer pieces without upper-casing them. MEDIATRACKPREVIOUS has 18 characters and reaches the
// limit exactly; a longer token needs the constant raised first.
static_assert(std::ranges::all_of(accepted_names, [](const ShortcutKeyName& entry) {
  return !entry.name.empty() && entry.name.size() <= longest_shortcut_key_name;
}));

}  // namespace

// A span over a namespace-scope constant, valid for the whole run and never reallocated.
std::span<const ShortcutKey> all_shortcut_keys() noexcept { return keys_in_order; }

// Hands out the tokens in table order, not sorted order; callers that search must use
// find_shortcut_key.
std::span<const ShortcutKeyName> shortcut_key_names() noexcept { return accepted_names; }

std::string_view key_name(ShortcutKey key) noexcept {
  // A uint8_t index is always below 256, so no bounds check is needed. Any value of the enum type,
  // even one that is no enumerator, reads an unset slot rather than memory outside the array.
  return names_by_number[static_cast<std::uint8_t>(key)];
}

std::optional<ShortcutKey> find_shortcut_key(std::string_view upper_cased_name) noexcept {
  // Binary search over the sorted names, projected onto the name field. It lands on the first name
  // not less than the query.
  const auto found = std::ranges::lower_bound(names_sorted, upper_cased_name, {}, &ShortcutKeyName::name);
  // For a missing name, lower_bound returns the point where it would go, so equality must still be
  // checked. "KEY" lands on KEYA and is refused. A lower-case "a" sorts after every upper-case
  // token and reaches the end, which is why callers must upper-case first.
  if (found == names_sorted.end() || found->name != upper_cased_name) return std::nullopt;
  // The key of the single matching token, which the uniqueness check guarantees.
  return found->key;
}

}  // namespace trellis
