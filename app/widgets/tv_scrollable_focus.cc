/*
 * Tracks whether the keyboard focus lies in a widget's subtree and lets one widget act on its keys
 * before its ancestors do. TvScrollableFocus attaches a FocusNode, given or its own, to itself;
 * the node follows the widget into whichever window holds it and recomputes the focus when that
 * window's focus moves. Changes go from the node's signal to the element's callback. A given node
 * must outlive its use, because detaching writes to it.
 */
#include "app/widgets/tv_scrollable_focus.h"

namespace valdora::widgets {

FocusNode::~FocusNode() {
    detach();
}

void FocusNode::requestFocus() {
    if (m_widget) {
        m_widget->grab_focus();
    }
}

void FocusNode::attach(Gtk::Widget& widget) {
    detach();
    m_widget = &widget;
    m_hierarchy =
        widget.signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchWindow(); });
    watchWindow();
}

void FocusNode::detach() {
    m_hierarchy.disconnect();
    m_windowFocus.disconnect();
    m_widget = nullptr;
    m_hasFocus = false;
}

void FocusNode::watchWindow() {
    // The widget may have moved to another window, and the old one must no longer drive this node.
    m_windowFocus.disconnect();
    if (auto* window = dynamic_cast<Gtk::Window*>(m_widget->get_toplevel())) {
        m_windowFocus = window->signal_set_focus().connect([this](Gtk::Widget*) { update(); });
    }
    update();
}

void FocusNode::update() {
    bool focused = false;
    if (auto* window = dynamic_cast<Gtk::Window*>(m_widget->get_toplevel())) {
        Gtk::Widget* focus = window->get_focus();
        focused = focus && (focus == m_widget || focus->is_ancestor(*m_widget));
    }
    if (focused != m_hasFocus) {
        m_hasFocus = focused;
        m_changed.emit();
    }
}

TvScrollableFocus::TvScrollableFocus(Gtk::Widget& child, FocusNode* focusNode,
                                     FocusChange onFocusChange, KeyHandler onKeyEvent,
                                     bool autofocus)
    : m_given(focusNode),
      m_onFocusChange(std::move(onFocusChange)),
      m_onKeyEvent(std::move(onKeyEvent)),
      m_autofocus(autofocus) {
    set_visible_window(false);
    set_can_focus(true);
    add(child);
    attachNode();
}

TvScrollableFocus::~TvScrollableFocus() {
    detachNode();
}

FocusNode& TvScrollableFocus::node() {
    if (m_given) {
        return *m_given;
    }
    if (!m_own) {
        m_own = std::make_unique<FocusNode>();
    }
    return *m_own;
}

void TvScrollableFocus::setFocusNode(FocusNode* focusNode) {
    if (focusNode == m_given) {
        return;
    }
    detachNode();
    m_given = focusNode;
    attachNode();
}

void TvScrollableFocus::attachNode() {
    FocusNode& used = node();
    used.attach(*this);
    m_attached = &used;
    // Connected after attach(), so a focus state found while attaching does not reach
    // m_onFocusChange.
    m_listener = used.signalChanged().connect([this] {
        if (m_onFocusChange && m_attached) {
            m_onFocusChange(m_attached->hasFocus());
        }
    });
}

void TvScrollableFocus::detachNode() {
    m_listener.disconnect();
    if (m_attached) {
        m_attached->detach();
        m_attached = nullptr;
    }
    // Ends the life of an own node, so a reference obtained from node() is not valid past this
    // call.
    m_own.reset();
}

void TvScrollableFocus::on_map() {
    Gtk::EventBox::on_map();
    // Only the first mapping grabs the focus; hiding and showing the element again leaves the
    // focus where it is.
    if (m_autofocus && !m_shownOnce) {
        grab_focus();
    }
    m_shownOnce = true;
}

bool TvScrollableFocus::on_key_press_event(GdkEventKey* event) {
    if (!m_onKeyEvent) {
        return Gtk::EventBox::on_key_press_event(event);
    }
    switch (m_onKeyEvent(event)) {
        case KeyEventResult::Handled:
            return true;
        case KeyEventResult::Ignored:
            return Gtk::EventBox::on_key_press_event(event);
        case KeyEventResult::SkipRemainingHandlers:
            // Returning true alone would also cut off the window's key bindings, such as Tab,
            // hence the direct activation.
            if (auto* top = get_toplevel();
                top && gtk_widget_is_toplevel(GTK_WIDGET(top->gobj()))) {
                gtk_bindings_activate_event(G_OBJECT(top->gobj()), event);
            }
            return true;
    }
    return false;
}

}  // namespace valdora::widgets
