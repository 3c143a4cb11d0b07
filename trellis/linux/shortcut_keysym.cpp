/*
 * Translates each ShortcutKey into the X keysym used to grab it, through one switch with a case
 * per key and values from the standard X and XF86 keysym headers.
 */
#include "trellis/linux/shortcut_keysym.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace trellis {

// Position-named keys map to the keysym of their unshifted symbol, as the digit, letter and
// punctuation cases show.
unsigned long shortcut_keysym(ShortcutKey key) noexcept {
  // No default: the compiler reports a key added without a keysym.
  switch (key) {
    // Backquote grabs XK_grave, the keysym for the ` character.
    case ShortcutKey::Backquote: return XK_grave;
    case ShortcutKey::Backslash: return XK_backslash;
    case ShortcutKey::BracketLeft: return XK_bracketleft;
    case ShortcutKey::BracketRight: return XK_bracketright;
    case ShortcutKey::Comma: return XK_comma;
    // Digits use the main-row keysyms XK_0 to XK_9, and the keypad digits later use XK_KP_0 to
    // XK_KP_9, so the two rows stay distinct shortcuts.
    case ShortcutKey::Digit0: return XK_0;
    case ShortcutKey::Digit1: return XK_1;
    case ShortcutKey::Digit2: return XK_2;
    case ShortcutKey::Digit3: return XK_3;
    case ShortcutKey::Digit4: return XK_4;
    case ShortcutKey::Digit5: return XK_5;
    case ShortcutKey::Digit6: return XK_6;
    case ShortcutKey::Digit7: return XK_7;
    case ShortcutKey::Digit8: return XK_8;
    case ShortcutKey::Digit9: return XK_9;
    case ShortcutKey::Equal: return XK_equal;
    // Letters map to the lowercase keysyms, so KeyA gives XK_a and never XK_A, which is the key's
    // unshifted symbol.
    case ShortcutKey::KeyA: return XK_a;
    case ShortcutKey::KeyB: return XK_b;
    case ShortcutKey::KeyC: return XK_c;
    case ShortcutKey::KeyD: return XK_d;
    case ShortcutKey::KeyE: return XK_e;
    case ShortcutKey::KeyF: return XK_f;
    case ShortcutKey::KeyG: return XK_g;
    case ShortcutKey::KeyH: return XK_h;
    case ShortcutKey::KeyI: return XK_i;
    case ShortcutKey::KeyJ: return XK_j;
    case ShortcutKey::KeyK: return XK_k;
    case ShortcutKey::KeyL: return XK_l;
    case ShortcutKey::KeyM: return XK_m;
    case ShortcutKey::KeyN: return XK_n;
    case ShortcutKey::KeyO: return XK_o;
    case ShortcutKey::KeyP: return XK_p;
    case ShortcutKey::KeyQ: return XK_q;
    case ShortcutKey::KeyR: return XK_r;
    case ShortcutKey::KeyS: return XK_s;
    case ShortcutKey::KeyT: return XK_t;
    case ShortcutKey::KeyU: return XK_u;
    case ShortcutKey::KeyV: return XK_v;
    case ShortcutKey::KeyW: return XK_w;
    case ShortcutKey::KeyX: return XK_x;
    case ShortcutKey::KeyY: return XK_y;
    case ShortcutKey::KeyZ: return XK_z;
    case ShortcutKey::Minus: return XK_minus;
    case ShortcutKey::Period: return XK_period;
    // Quote is the apostrophe keysym, the unshifted symbol of that key.
    case ShortcutKey::Quote: return XK_apostrophe;
    case ShortcutKey::Semicolon: return XK_semicolon;
    case ShortcutKey::Slash: return XK_slash;
    // Editing and whitespace keys use X's own names: Backspace is XK_BackSpace and Enter is
    // XK_Return.
    case ShortcutKey::Backspace: return XK_BackSpace;
    case ShortcutKey::CapsLock: return XK_Caps_Lock;
    case ShortcutKey::Enter: return XK_Return;
    case ShortcutKey::Space: return XK_space;
    case ShortcutKey::Tab: return XK_Tab;
    // This is the navigation block; the keypad's own navigation keysyms are not used here.
    case ShortcutKey::Delete: return XK_Delete;
    case ShortcutKey::End: return XK_End;
    case ShortcutKey::Home: return XK_Home;
    case ShortcutKey::Insert: return XK_Insert;
    case ShortcutKey::PageDown: return XK_Page_Down;
    case ShortcutKey::PageUp: return XK_Page_Up;
    case ShortcutKey::ArrowDown: return XK_Down;
    case ShortcutKey::ArrowLeft: return XK_Left;
    case ShortcutKey::ArrowRight: return XK_Right;
    case ShortcutKey::ArrowUp: return XK_Up;
    case ShortcutKey::NumLock: return XK_Num_Lock;
    // Keypad keys get XK_KP_ keysyms, so Numpad1 and Digit1 grab different keysyms.
    case ShortcutKey::Numpad0: return XK_KP_0;
    case ShortcutKey::Numpad1: return XK_KP_1;
    case ShortcutKey::Numpad2: return XK_KP_2;
    case ShortcutKey::Numpad3: return XK_KP_3;
    case ShortcutKey::Numpad4: return XK_KP_4;
    case ShortcutKey::Numpad5: return XK_KP_5;
    case ShortcutKey::Numpad6: return XK_KP_6;
    case ShortcutKey::Numpad7: return XK_KP_7;
    case ShortcutKey::Numpad8: return XK_KP_8;
    case ShortcutKey::Numpad9: return XK_KP_9;
    // Keypad operators use their XK_KP_ forms too, separate from Minus and Equal on the main row.
    case ShortcutKey::NumpadAdd: return XK_KP_Add;
    case ShortcutKey::NumpadDecimal: return XK_KP_Decimal;
    case ShortcutKey::NumpadDivide: return XK_KP_Divide;
    // NumpadEnter is XK_KP_Enter, which is distinct from Enter's XK_Return.
    case ShortcutKey::NumpadEnter: return XK_KP_Enter;
    case ShortcutKey::NumpadEqual: return XK_KP_Equal;
    case ShortcutKey::NumpadMultiply: return XK_KP_Multiply;
    case ShortcutKey::NumpadSubtract: return XK_KP_Subtract;
    case ShortcutKey::Escape: return XK_Escape;
    case ShortcutKey::PrintScreen: return XK_Print;
    case ShortcutKey::ScrollLock: return XK_Scroll_Lock;
    case ShortcutKey::Pause: return XK_Pause;
    // X has no play/pause keysym of its own: keyboards send AudioPlay for it.
    case ShortcutKey::MediaPlayPause: return XF86XK_AudioPlay;
    // Media and volume keys come from the XF86 keysym header, as keyboards report their multimedia
    // keys.
    case ShortcutKey::MediaStop: return XF86XK_AudioStop;
    case ShortcutKey::MediaTrackNext: return XF86XK_AudioNext;
    case ShortcutKey::MediaTrackPrevious: return XF86XK_AudioPrev;
    case ShortcutKey::AudioVolumeDown: return XF86XK_AudioLowerVolume;
    case ShortcutKey::AudioVolumeMute: return XF86XK_AudioMute;
    case ShortcutKey::AudioVolumeUp: return XF86XK_AudioRaiseVolume;
    // Function keys run from F1 to F24, each mapped to the XK_F keysym with the same number.
    case ShortcutKey::F1: return XK_F1;
    case ShortcutKey::F2: return XK_F2;
    case ShortcutKey::F3: return XK_F3;
    case ShortcutKey::F4: return XK_F4;
    case ShortcutKey::F5: return XK_F5;
    case ShortcutKey::F6: return XK_F6;
    case ShortcutKey::F7: return XK_F7;
    case ShortcutKey::F8: return XK_F8;
    case ShortcutKey::F9: return XK_F9;
    case ShortcutKey::F10: return XK_F10;
    case ShortcutKey::F11: return XK_F11;
    case ShortcutKey::F12: return XK_F12;
    case ShortcutKey::F13: return XK_F13;
    case ShortcutKey::F14: return XK_F14;
    case ShortcutKey::F15: return XK_F15;
    case ShortcutKey::F16: return XK_F16;
    case ShortcutKey::F17: return XK_F17;
    case ShortcutKey::F18: return XK_F18;
    case ShortcutKey::F19: return XK_F19;
    case ShortcutKey::F20: return XK_F20;
    case ShortcutKey::F21: return XK_F21;
    case ShortcutKey::F22: return XK_F22;
    case ShortcutKey::F23: return XK_F23;
    case ShortcutKey::F24: return XK_F24;
    // MediaPause has an XF86 keysym of its own, unlike play/pause.
    case ShortcutKey::MediaPause: return XF86XK_AudioPause;
    // MediaPlay returns the same keysym as MediaPlayPause, so both grab XF86XK_AudioPlay and
    // cannot be told apart by keysym.
    case ShortcutKey::MediaPlay: return XF86XK_AudioPlay;
  }
  // Reached only if key holds a value that no case lists.
  return 0;
}

}  // namespace trellis
