// A focusable region around a list or grid item: it routes the item's keys to a handler and
// reports when the focus enters or leaves it. It draws nothing and does not scroll.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

namespace valdora::widgets {

// Something that can hold the keyboard focus; screens keep one per item to move the focus.
// It reports every change of hasFocus() while it is attached to a shown element.
class FocusNode {
public:
    FocusNode() = default;
    ~FocusNode();
    FocusNode(const FocusNode&) = delete;
    FocusNode& operator=(const FocusNode&) = delete;

    // True when the element it is attached to, or a control inside it, has the focus.
    bool hasFocus() const { return m_hasFocus; }
    void requestFocus();
    Gtk::Widget* widget() const { return m_widget; }

    // Listeners of focus changes; the element disconnects its own when it lets go.
    sigc::signal<void()>& signalChanged() { return m_changed; }

    void attach(Gtk::Widget& widget);
    void detach();

private:
    void watchWindow();
    void update();

    Gtk::Widget* m_widget = nullptr;
    bool m_hasFocus = false;
    sigc::connection m_hierarchy;
    sigc::connection m_windowFocus;
    sigc::signal<void()> m_changed;
};

enum class KeyEventResult {
    Handled,                // the event stops here
    Ignored,                // enclosing elements see it next
    SkipRemainingHandlers,  // no enclosing element sees it; the window's own key bindings do
};

class TvScrollableFocus : public Gtk::EventBox {
public:
    using FocusChange = std::function<void(bool)>;
    using KeyHandler = std::function<KeyEventResult(GdkEventKey*)>;

    // `focusNode` none: the element owns a node of its own. A given node is never disposed
    // here; its owner keeps it alive while the element uses it.
    TvScrollableFocus(Gtk::Widget& child, FocusNode* focusNode = nullptr,
                      FocusChange onFocusChange = {}, KeyHandler onKeyEvent = {},
                      bool autofocus = false);
    ~TvScrollableFocus() override;

    // The element rebuilt with another node (compared by identity).
    void setFocusNode(FocusNode* focusNode);
    void setOnFocusChange(FocusChange onFocusChange) { m_onFocusChange = std::move(onFocusChange); }
    void setOnKeyEvent(KeyHandler onKeyEvent) { m_onKeyEvent = std::move(onKeyEvent); }

    FocusNode& node();

protected:
    void on_map() override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void attachNode();
    void detachNode();

    FocusNode* m_given = nullptr;
    std::unique_ptr<FocusNode> m_own;
    FocusNode* m_attached = nullptr;
    FocusChange m_onFocusChange;
    KeyHandler m_onKeyEvent;
    bool m_autofocus;
    bool m_shownOnce = false;
    sigc::connection m_listener;
};

}  // namespace valdora::widgets
