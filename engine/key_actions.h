// GDK key events turned into the small action set that screens handle, with key-repeat tracking.
#pragma once

#include <gtkmm.h>

#include <set>

namespace valdora::engine {

enum class KeyAction {
    None,  // a key outside the set: look at `KeyInput::keyval`
    Select,
    Back,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Digit,
    // The media keys of keyboards and remotes, and the context-menu key.
    MediaPlay,  // Play/Pause
    MediaPause,
    MediaForward,
    MediaRewind,
    MediaPrevious,  // Previous Track
    MediaNext,      // Next Track
    Menu,
};

// GTK 3 reports a held key as further presses: the first press is Down, the others Repeat.
enum class KeyPhase { Down, Repeat, Up };

struct KeyContext {
    // Backspace edits text while a text field has the focus; elsewhere it means Back.
    bool textFieldFocused = false;
    // Whether the keypad's Enter counts as Select; some screens act on the main Enter only.
    bool keypadEnterSelects = true;
};

struct KeyInput {
    KeyAction action = KeyAction::None;
    int digit = -1;  // 0 to 9 for KeyAction::Digit
    unsigned keyval = 0;
    KeyPhase phase = KeyPhase::Down;
    GdkModifierType modifiers = GdkModifierType(0);

    bool isDown() const { return phase == KeyPhase::Down; }
    bool isRepeat() const { return phase == KeyPhase::Repeat; }
    bool isUp() const { return phase == KeyPhase::Up; }
};

[[nodiscard]] KeyInput translateKey(unsigned keyval, KeyPhase phase, const KeyContext& context);

// The keys held down in one window. Installed on the window before any screen sees its keys,
// so a handler can ask whether the press it is handling is a repeat.
class KeyTracker {
public:
    [[nodiscard]] KeyPhase press(unsigned keycode);
    [[nodiscard]] KeyPhase release(unsigned keycode);
    // The window lost the keyboard: releases will not be delivered.
    void reset();

    // The phase of `event`, which this tracker has already seen.
    [[nodiscard]] KeyPhase phaseOf(const GdkEventKey& event) const;

    // The tracker of `window`, installed on first use.
    static KeyTracker& of(Gtk::Window& window);

private:
    std::set<unsigned> m_down;
    std::set<unsigned> m_repeating;
};

// True when the focus of the window holding `widget` is in an editable text widget.
[[nodiscard]] bool textFieldHasFocus(Gtk::Widget& widget);

// The action of a key event that `receiver` got, with its phase from the window's tracker.
[[nodiscard]] KeyInput readKey(Gtk::Widget& receiver, const GdkEventKey& event,
                               bool keypadEnterSelects = true);

}  // namespace valdora::engine
