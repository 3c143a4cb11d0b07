/*
 * Checks shortcut_keysym, which maps each shortcut key to the X11 keysym used for grabs. Every key
 * gets a non-zero keysym, and all of them are distinct except MediaPlay and MediaPlayPause, which
 * share one. The 117 keys therefore give 116 keysyms, and a number outside the table gives 0. A
 * second test pins the keysyms that come from the unshifted level and from the keypad block.
 */
#include <gtest/gtest.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <map>

#include "trellis/linux/shortcut_keysym.hpp"

namespace {

using trellis::ShortcutKey;
using trellis::shortcut_keysym;

TEST(ShortcutKeysym, EveryKeyHasItsOwnKeysymButPlayPause) {
  std::map<unsigned long, ShortcutKey> owner;
  for (ShortcutKey key : trellis::all_shortcut_keys()) {
    const unsigned long keysym = shortcut_keysym(key);
    EXPECT_NE(keysym, 0u) << trellis::key_name(key);
    // emplace leaves the map alone on a repeated keysym and returns the key that already owns it,
    // so the shared play keysym can be checked in either order.
    const auto [it, inserted] = owner.emplace(keysym, key);
    if (inserted) continue;
    // X has one keysym for play and play/pause.
    const bool play_pair = (it->second == ShortcutKey::MediaPlay && key == ShortcutKey::MediaPlayPause) ||
                           (it->second == ShortcutKey::MediaPlayPause && key == ShortcutKey::MediaPlay);
    EXPECT_TRUE(play_pair) << trellis::key_name(it->second) << " and " << trellis::key_name(key);
  }
  EXPECT_EQ(owner.size(), 116u);
  EXPECT_EQ(shortcut_keysym(static_cast<ShortcutKey>(16)), 0u);
}

// Grabs go by keysym of the unshifted level: letters lower case, keypad keys
// their own keysyms, not the main block's.
TEST(ShortcutKeysym, UsesTheUnshiftedAndKeypadKeysyms) {
  EXPECT_EQ(shortcut_keysym(ShortcutKey::KeyA), static_cast<unsigned long>(XK_a));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::KeyZ), static_cast<unsigned long>(XK_z));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::Digit0), static_cast<unsigned long>(XK_0));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::Quote), static_cast<unsigned long>(XK_apostrophe));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::Backquote), static_cast<unsigned long>(XK_grave));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::Enter), static_cast<unsigned long>(XK_Return));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::NumpadEnter), static_cast<unsigned long>(XK_KP_Enter));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::Numpad0), static_cast<unsigned long>(XK_KP_0));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::NumpadAdd), static_cast<unsigned long>(XK_KP_Add));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::F24), static_cast<unsigned long>(XK_F24));
  EXPECT_EQ(shortcut_keysym(ShortcutKey::AudioVolumeUp), static_cast<unsigned long>(XF86XK_AudioRaiseVolume));
}

}  // namespace
