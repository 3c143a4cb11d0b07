/*
 * Maps shortcut keys to Win32 virtual-key codes and modifier bits to hot-key flags. virtual_key
 * tries the contiguous ranges in code_runs first, then searches listed_codes; keys found in
 * neither yield nothing. hot_key_modifiers sets one flag per recognised modifier bit and drops any
 * other bits.
 */
#include "trellis/win32/virtual_key.hpp"

#include <windows.h>

#include <array>

#include "trellis/shortcuts/shortcut.hpp"

namespace trellis::detail {

namespace {

// One shortcut key and its virtual-key code, for keys whose codes form no run.
struct KeyCode {
  ShortcutKey key;
  unsigned code;
};

using enum ShortcutKey;

// Letters, digits and the function keys are runs of codes; the rest are
// listed. The punctuation keys are those of a US layout.
constexpr std::array<KeyCode, 54> listed_codes{{
    {Backquote, VK_OEM_3},
    {Backslash, VK_OEM_5},
    {BracketLeft, VK_OEM_4},
    {BracketRight, VK_OEM_6},
    {Comma, VK_OEM_COMMA},
    {Equal, VK_OEM_PLUS},
    {Minus, VK_OEM_MINUS},
    {Period, VK_OEM_PERIOD},
    {Quote, VK_OEM_7},
    {Semicolon, VK_OEM_1},
    {Slash, VK_OEM_2},
    {Backspace, VK_BACK},
    {CapsLock, VK_CAPITAL},
    {Enter, VK_RETURN},
    {Space, VK_SPACE},
    {Tab, VK_TAB},
    {Delete, VK_DELETE},
    {End, VK_END},
    {Home, VK_HOME},
    {Insert, VK_INSERT},
    {PageDown, VK_NEXT},
    {PageUp, VK_PRIOR},
    {ArrowDown, VK_DOWN},
    {ArrowLeft, VK_LEFT},
    {ArrowRight, VK_RIGHT},
    {ArrowUp, VK_UP},
    {NumLock, VK_NUMLOCK},
    {Numpad0, VK_NUMPAD0},
    {Numpad1, VK_NUMPAD1},
    {Numpad2, VK_NUMPAD2},
    {Numpad3, VK_NUMPAD3},
    {Numpad4, VK_NUMPAD4},
    {Numpad5, VK_NUMPAD5},
    {Numpad6, VK_NUMPAD6},
    {Numpad7, VK_NUMPAD7},
    {Numpad8, VK_NUMPAD8},
    {Numpad9, VK_NUMPAD9},
    {NumpadAdd, VK_ADD},
    {NumpadDecimal, VK_DECIMAL},
    {NumpadDivide, VK_DIVIDE},
    // The keypad's Enter is Enter with the extended flag: hot keys cannot
    // tell the two apart.
    {NumpadEnter, VK_RETURN},
    {NumpadMultiply, VK_MULTIPLY},
    {NumpadSubtract, VK_SUBTRACT},
    {Escape, VK_ESCAPE},
    {PrintScreen, VK_SNAPSHOT},
    {ScrollLock, VK_SCROLL},
    {Pause, VK_PAUSE},
    {MediaPlayPause, VK_MEDIA_PLAY_PAUSE},
    {MediaStop, VK_MEDIA_STOP},
    {MediaTrackNext, VK_MEDIA_NEXT_TRACK},
    {MediaTrackPrevious, VK_MEDIA_PREV_TRACK},
    {AudioVolumeDown, VK_VOLUME_DOWN},
    {AudioVolumeMute, VK_VOLUME_MUTE},
    {AudioVolumeUp, VK_VOLUME_UP},
}};

// Maps an inclusive range of ShortcutKey values onto consecutive codes starting at first_code.
// This requires the enum values from first to last to be consecutive and in the same order as the
// codes.
struct KeyRun {
  ShortcutKey first;
  ShortcutKey last;
  unsigned first_code;
};

constexpr std::array<KeyRun, 3> code_runs{{
    {KeyA, KeyZ, 'A'},
    {Digit0, Digit9, '0'},
    {F1, F24, VK_F1},
}};

}  // namespace

// A run is matched by numeric range, so any key whose value lies between a run's ends takes that
// run's offset. For example, KeyC is KeyA plus 2, giving 'A' + 2 = 'C', and F5 gives VK_F1 + 4.
std::optional<unsigned> virtual_key(ShortcutKey key) noexcept {
  const auto number = static_cast<unsigned>(key);
  for (const KeyRun& run : code_runs) {
    const auto first = static_cast<unsigned>(run.first);
    if (number >= first && number <= static_cast<unsigned>(run.last)) return run.first_code + (number - first);
  }
  for (const KeyCode& entry : listed_codes) {
    if (entry.key == key) return entry.code;
  }
  return std::nullopt;
}

// Zero modifiers give zero flags.
unsigned hot_key_modifiers(std::uint32_t modifiers) noexcept {
  unsigned flags = 0;
  if ((modifiers & modifier_alt) != 0) flags |= MOD_ALT;
  if ((modifiers & modifier_control) != 0) flags |= MOD_CONTROL;
  if ((modifiers & modifier_shift) != 0) flags |= MOD_SHIFT;
  if ((modifiers & modifier_super) != 0) flags |= MOD_WIN;
  return flags;
}

}  // namespace trellis::detail
