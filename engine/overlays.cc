/*
 * Puts dialogs, sheets, menus and snack bars above a window's content, inside a Gtk::Overlay found
 * by walking up from the calling widget. A HostState attached to that overlay owns the open
 * layers, bottom first, and at most one snack bar. Opening a layer disables the rest of the host,
 * moves the focus into the layer and hands back something to await; closing undoes this in reverse
 * and completes the wait. Buttons, the back key and clicks beside the card all end in
 * HostState::close(). Closed widgets are deleted later from an idle, because the closing call
 * often runs inside one of their own signals.
 */
#include "engine/overlays.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/key_actions.h"
#include "engine/navigator.h"
#include "platform/log.h"

namespace valdora::engine {

namespace {

// The name under which stateOf() stores the HostState on the overlay's GObject.
constexpr const char* kHostStateKey = "valdora-overlay-host";
constexpr int kMenuMaxHeight = 420;
// Serves as a marker: keepClearOfSnackBars() sets it and clearanceAtFoot() searches for it.
constexpr const char* kSnackClearClass = "valdora-snack-clear";
// The snack bar's own gap to the window's foot, and to a control it stands above.
constexpr int kSnackGap = 24;
constexpr int kSnackClearGap = 8;
// The theme's focus ring is 2.5 px wide, drawn outside its control.
constexpr unsigned kFocusRingRoom = 4;

// Deletes a widget from an idle: the call that closes a layer often comes from a signal of one
// of the layer's own widgets.
template <typename W>
void deleteLater(std::unique_ptr<W> widget) {
    // Ownership passes to the idle source. The delete sits in its destroy notification, so it also
    // happens when the source is removed without having run.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
        widget.release(), [](gpointer data) { delete static_cast<W*>(data); });
}

bool contains(const std::vector<GtkWidget*>& list, GtkWidget* widget) {
    return std::find(list.begin(), list.end(), widget) != list.end();
}

struct HostState;

// One modal layer: an event box that takes the clicks around its card, with the card holding the
// content. Its result completes once, either through HostState::close() or in the destructor.
class Layer : public Gtk::EventBox {
public:
    Layer(HostState& state, detail::LayerKind kind, std::unique_ptr<Gtk::Widget> content,
          Gtk::Widget* anchor, const Screen* route);
    ~Layer() override;

    Handover<std::any>& result() { return m_result; }
    // The route that opened the layer, or none when it was opened from outside the routes.
    const Screen* route() const { return m_route; }
    void takeFocus();
    void restoreFocus();
    // Keeps a menu card below (or above) its anchor and inside the window, at the size the
    // theme gives it once the layer stands in the window.
    void fitToAnchor();

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    bool outsideCard(const GdkEventButton& event);
    void scrollWhenTooTall();
    void placeBelow(Gtk::Widget& anchor);

    // Not used by the destructor: a closed layer waits in an idle for its deletion and may outlast
    // the host's state.
    HostState& m_state;
    // Compared by address and not dereferenced here, so it keeps no hold on the screen.
    const Screen* m_route;
    Gtk::Box m_card{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow m_scroller;
    // Room inside the scroller's view for the focus ring of a control at the content's edge.
    Gtk::Box m_ringRoom;
    std::unique_ptr<Gtk::Widget> m_content;
    Handover<std::any> m_result;
    // Holds a reference of its own, so the pointer stays valid even if the widget is removed from
    // the window while the layer is open.
    GtkWidget* m_previousFocus = nullptr;
    bool m_pressedOutside = false;
    // The anchor's place in host coordinates, taken once at opening; empty for a layer that is not
    // placed by an anchor.
    std::optional<Gdk::Rectangle> m_anchorBox;
};

class SnackBar : public Gtk::Box {
public:
    SnackBar(const std::string& text, SnackColour colour) {
        auto context = get_style_context();
        context->add_class("valdora-snack");
        switch (colour) {
            case SnackColour::Slate:
                context->add_class("valdora-snack-slate");
                break;
            case SnackColour::Red:
                context->add_class("valdora-snack-red");
                break;
            case SnackColour::Orange:
                context->add_class("valdora-snack-orange");
                break;
            case SnackColour::Green:
                context->add_class("valdora-snack-green");
                break;
        }
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_END);
        m_label.set_text(text);
        m_label.set_line_wrap(true);
        m_label.set_max_width_chars(60);
        pack_start(m_label);
        m_label.show();
    }
    // Owned by the bar but driven by HostState, which disconnects it before letting the bar go.
    sigc::connection timer;

private:
    Gtk::Label m_label;
};

// What one overlay host holds: its modal layers (bottom first), its snack bar, and the widgets
// it made insensitive while a modal layer is open.
struct HostState {
    explicit HostState(Gtk::Overlay& overlay) : host(overlay) {}
    // The timer's callback holds a pointer to this state, so it must not fire afterwards. Layers
    // still open are destroyed with the vector, and their destructors answer whoever waits.
    ~HostState() {
        for (GtkWidget* widget : disabled) {
            g_object_unref(widget);
        }
        if (snack) {
            snack->timer.disconnect();
        }
    }

    Handover<std::any>::Awaiter open(detail::LayerKind kind, std::unique_ptr<Gtk::Widget> content,
                                     Gtk::Widget* anchor, const Screen* route) {
        // The layer notes the focused widget while it is being built, which has to happen before
        // refresh() disables that widget.
        auto layer = std::make_unique<Layer>(*this, kind, std::move(content), anchor, route);
        Layer& added = *layer;
        // Listed before refresh() runs, since refresh() takes the last entry as the one layer to
        // leave enabled.
        layers.push_back(std::move(layer));
        host.add_overlay(added);
        added.fitToAnchor();
        added.show();
        refresh();
        added.takeFocus();
        // The awaiter shares the result's state, so the wait does not depend on the layer staying
        // alive.
        return added.result().wait();
    }

    void close(Layer& layer, std::optional<std::any> value) {
        auto found = std::find_if(layers.begin(), layers.end(),
                                  [&](const auto& entry) { return entry.get() == &layer; });
        // A layer already closed is no longer listed, so a second close changes nothing.
        if (found == layers.end()) {
            return;
        }
        // Worked out before the erase invalidates the iterator. With A below B, closing A leaves
        // the focus in B; closing B gives it back.
        bool wasTop = found + 1 == layers.end();
        std::unique_ptr<Layer> closing = std::move(*found);
        layers.erase(found);
        // The cast reaches Container::remove(Widget&), which the argument-less remove() of
        // Gtk::Bin hides.
        static_cast<Gtk::Container&>(host).remove(*closing);
        // Comes before restoreFocus(), which skips a widget that is still insensitive.
        refresh();
        if (wasTop) {
            closing->restoreFocus();
        }
        // Completed before the layer is deleted, because its destructor would otherwise answer
        // with nothing. A waiting coroutine is resumed from an idle of higher priority than the
        // deletion.
        closing->result().complete(std::move(value));
        deleteLater(std::move(closing));
    }

    void showSnack(std::unique_ptr<SnackBar> bar, unsigned durationMs) {
        hideSnack();
        snack = std::move(bar);
        // A marked control starting 70 px above the foot gives max(24, 70 + 8) = 78; without one
        // it is max(24, 0 + 8) = 24. Measured once, so later layout changes do not move the bar.
        snack->set_margin_bottom(std::max(kSnackGap, clearanceAtFoot() + kSnackClearGap));
        host.add_overlay(*snack);
        // Lets clicks on the bar through to what lies beneath it.
        host.set_overlay_pass_through(*snack, true);
        snack->show();
        snack->timer = Glib::signal_timeout().connect(
            [this] {
                hideSnack();
                return false;
            },
            durationMs);
    }

    // How far above the window's foot the highest shown control marked to stay clear of snack
    // bars begins; 0 without one.
    int clearanceAtFoot() {
        // Walks the widget tree below the host. In a host 700 px high, a marked control whose top
        // is at y = 620 gives 80; the largest such value wins.
        int clearance = 0;
        const int height = host.get_allocated_height();
        std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& widget) {
            // Unmapped widgets are skipped with their children, so controls on a hidden page of a
            // stack do not push the bar up.
            if (!widget.get_mapped()) {
                return;
            }
            if (widget.get_style_context()->has_class(kSnackClearClass)) {
                int x = 0;
                int y = 0;
                if (widget.translate_coordinates(host, 0, 0, x, y)) {
                    clearance = std::max(clearance, height - y);
                }
                // Nothing inside a marked control is visited: its own top edge decides.
                return;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (Gtk::Widget* child : container->get_children()) {
                    visit(*child);
                }
            }
        };
        visit(host);
        return clearance;
    }

    void hideSnack() {
        if (!snack) {
            return;
        }
        // Disconnected first, so the timer of a bar replaced early cannot hide its successor.
        snack->timer.disconnect();
        static_cast<Gtk::Container&>(host).remove(*snack);
        deleteLater(std::move(snack));
    }

    // While a modal layer is open, everything else in the host is insensitive, so neither
    // keys, pointer nor directional focus reach it.
    void refresh() {
        // Works from the current children and layers rather than from what just changed, so open()
        // and close() share it. With page P and layers A and B, opening A disables P and opening B
        // disables A as well; closing B enables A and leaves P disabled.
        GtkWidget* top = layers.empty() ? nullptr : GTK_WIDGET(layers.back()->gobj());
        GtkWidget* snackWidget = snack ? GTK_WIDGET(snack->gobj()) : nullptr;
        std::vector<GtkWidget*> children;
        GList* list = gtk_container_get_children(GTK_CONTAINER(host.gobj()));
        for (GList* at = list; at; at = at->next) {
            children.push_back(GTK_WIDGET(at->data));
        }
        // Frees the list alone; the children in it are borrowed.
        g_list_free(list);
        // First pass: lets go of what need not stay disabled, namely the new top layer, widgets
        // that have left the host and, with no layer open, everything. A widget that left is not
        // switched on again here.
        for (auto at = disabled.begin(); at != disabled.end();) {
            bool inHost = contains(children, *at);
            if (top && *at != top && inHost) {
                ++at;
                continue;
            }
            if (inHost) {
                gtk_widget_set_sensitive(*at, TRUE);
            }
            g_object_unref(*at);
            at = disabled.erase(at);
        }
        if (!top) {
            return;
        }
        // Second pass: disables what is still enabled. A child that was already insensitive is not
        // recorded, so closing the layer does not enable something this code did not disable. The
        // snack bar is exempt.
        for (GtkWidget* child : children) {
            if (child != top && child != snackWidget && !contains(disabled, child) &&
                gtk_widget_get_sensitive(child)) {
                gtk_widget_set_sensitive(child, FALSE);
                // The reference keeps the address from being reused while it is listed, so
                // comparing pointers stays meaningful.
                disabled.push_back(GTK_WIDGET(g_object_ref(child)));
            }
        }
    }

    Gtk::Overlay& host;
    std::vector<std::unique_ptr<Layer>> layers;
    std::unique_ptr<SnackBar> snack;
    std::vector<GtkWidget*> disabled;
};

// The nearest overlay marked as root wins. Without one the outermost overlay is taken, so that an
// overlay used inside a page does not confine the layer to that page.
Gtk::Overlay* hostOf(Gtk::Widget& from) {
    Gtk::Overlay* outermost = nullptr;
    for (Gtk::Widget* at = &from; at; at = at->get_parent()) {
        if (auto* overlay = dynamic_cast<Gtk::Overlay*>(at)) {
            if (overlay->get_style_context()->has_class("valdora-root")) {
                return overlay;
            }
            outermost = overlay;
        }
    }
    return outermost;
}

// Callers that only look or close pass false and get null where nothing was ever shown; those that
// show something pass true. Null also means that no overlay encloses the widget.
HostState* stateOf(Gtk::Widget& from, bool create) {
    Gtk::Overlay* host = hostOf(from);
    if (!host) {
        return nullptr;
    }
    GObject* object = G_OBJECT(host->gobj());
    auto* state = static_cast<HostState*>(g_object_get_data(object, kHostStateKey));
    if (!state && create) {
        state = new HostState(*host);
        // The overlay owns the state from here on and deletes it when it is itself finalized.
        g_object_set_data_full(object, kHostStateKey, state,
                               [](gpointer data) { delete static_cast<HostState*>(data); });
    }
    return state;
}

// The route (the screen directly inside a navigator) that holds `widget`, or none.
const Screen* routeOf(Gtk::Widget& widget) {
    for (Gtk::Widget* at = &widget; at; at = at->get_parent()) {
        // Stops at the nearest navigator; a child of it that is not a Screen gives none.
        if (dynamic_cast<Navigator*>(at->get_parent())) {
            return dynamic_cast<Screen*>(at);
        }
    }
    return nullptr;
}

// Finds the innermost layer and accepts the layer itself as the starting widget.
Layer* layerOf(Gtk::Widget& inside) {
    for (Gtk::Widget* at = &inside; at; at = at->get_parent()) {
        if (auto* layer = dynamic_cast<Layer*>(at)) {
            return layer;
        }
    }
    return nullptr;
}

Layer::Layer(HostState& state, detail::LayerKind kind, std::unique_ptr<Gtk::Widget> content,
             Gtk::Widget* anchor, const Screen* route)
    : m_state(state), m_route(route), m_content(std::move(content)) {
    get_style_context()->add_class("valdora-scrim");
    m_card.get_style_context()->add_class("valdora-overlay-card");
    // A menu's content goes straight into the card, while a dialog or sheet is first wrapped in
    // the layer's scroller.
    if (kind == detail::LayerKind::Menu) {
        m_card.pack_start(*m_content, true, true);
    } else {
        scrollWhenTooTall();
    }
    m_content->show();
    m_card.show();
    switch (kind) {
        case detail::LayerKind::Dialog:
            m_card.get_style_context()->add_class("valdora-dialog");
            m_card.set_size_request(320, -1);
            m_card.set_halign(Gtk::ALIGN_CENTER);
            m_card.set_valign(Gtk::ALIGN_CENTER);
            add(m_card);
            break;
        case detail::LayerKind::Sheet:
            m_card.get_style_context()->add_class("valdora-sheet");
            m_card.set_halign(Gtk::ALIGN_FILL);
            m_card.set_valign(Gtk::ALIGN_END);
            add(m_card);
            break;
        case detail::LayerKind::Menu:
            get_style_context()->add_class("valdora-scrim-light");
            m_card.get_style_context()->add_class("valdora-menu");
            if (anchor) {
                placeBelow(*anchor);
            } else {
                m_card.set_halign(Gtk::ALIGN_CENTER);
                m_card.set_valign(Gtk::ALIGN_CENTER);
                add(m_card);
            }
            break;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_state.host.gobj()));
    // For a widget outside a window GTK returns the topmost parent instead, so the type is checked
    // before asking for the focus.
    if (GTK_IS_WINDOW(toplevel)) {
        if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel))) {
            m_previousFocus = GTK_WIDGET(g_object_ref(focus));
        }
    }
}

Layer::~Layer() {
    // Has no effect after close(), which has already answered. It matters when the host is
    // destroyed with the layer open: the waiting coroutine then gets nothing instead of waiting
    // forever.
    m_result.complete(std::nullopt);
    if (m_previousFocus) {
        g_object_unref(m_previousFocus);
    }
}

// A dialog or sheet as tall as its content where the window allows, scrolling otherwise; the
// focused control is kept in view. Menus scroll by themselves.
void Layer::scrollWhenTooTall() {
    // Never scrolling sideways makes the card take the width its content needs; only the height
    // may be cut short.
    m_scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    m_scroller.set_propagate_natural_height(true);
    m_scroller.set_propagate_natural_width(true);
    m_scroller.set_shadow_type(Gtk::SHADOW_NONE);
    // The controls inside take the focus, never the scroller itself.
    m_scroller.set_can_focus(false);
    // The viewport clips what its child draws to the child's area, so the room for the ring
    // lies inside that area; the card's padding is that much smaller.
    m_ringRoom.set_border_width(kFocusRingRoom);
    m_ringRoom.pack_start(*m_content, true, true);
    m_ringRoom.show();
    m_scroller.add(m_ringRoom);
    // The scrolled window wraps a child that cannot scroll by itself in a viewport of its own, so
    // the viewport is looked up rather than built.
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(m_scroller.get_child())) {
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
        viewport->set_focus_vadjustment(m_scroller.get_vadjustment());
        viewport->show();
    }
    m_scroller.show();
    m_card.pack_start(m_scroller, true, true);
}

void Layer::placeBelow(Gtk::Widget& anchor) {
    int x = 0;
    int y = 0;
    (void)anchor.translate_coordinates(m_state.host, 0, 0, x, y);
    m_anchorBox = Gdk::Rectangle(x, y, anchor.get_allocated_width(), anchor.get_allocated_height());
    // Placed by margins, the card gets its natural size where that fits and what is left of
    // the window otherwise (its list then scrolls).
    m_card.set_halign(Gtk::ALIGN_START);
    m_card.set_valign(Gtk::ALIGN_START);
    add(m_card);
    // A first placement, before the layer stands in the window; open() repeats it after adding the
    // layer to the host.
    fitToAnchor();
}

void Layer::fitToAnchor() {
    if (!m_anchorBox) {
        return;
    }
    // The card's size counts its margins, which place it: measured with the last placement's
    // margins, a second fit would see a card as wide as the window and move it to the left edge.
    m_card.set_margin_start(0);
    m_card.set_margin_top(0);
    Gtk::Requisition minimum;
    Gtk::Requisition natural;
    m_card.get_preferred_size(minimum, natural);
    const int width = m_state.host.get_allocated_width();
    const int height = m_state.host.get_allocated_height();
    // In an 800 x 600 host, take an anchor at x = 700, y = 560, 30 high, and a card of 200 x 150.
    // Below would end at 590 + 150 = 740, past 600, so the card goes above at 560 - 150 = 410, and
    // x is pulled back from 700 to 600.
    int y = m_anchorBox->get_y() + m_anchorBox->get_height();
    if (y + natural.height > height) {
        y = std::max(0, m_anchorBox->get_y() - natural.height);
    }
    // The inner max keeps the upper bound from falling below 0 when the card is wider than the
    // host, as std::clamp requires ordered bounds.
    const int x = std::clamp(m_anchorBox->get_x(), 0, std::max(0, width - natural.width));
    m_card.set_margin_start(x);
    m_card.set_margin_top(y);
}

void Layer::takeFocus() {
    set_can_focus(false);
    // Content that placed the focus itself when it was shown (a field to type into) keeps it;
    // moving on from there would land on the control after it.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_card.gobj()));
    GtkWidget* focus =
        GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
    if (focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(m_card.gobj()))) {
        return;
    }
    if (!m_card.child_focus(Gtk::DIR_TAB_FORWARD)) {
        // Nothing inside takes the focus: the layer itself does, so the back keys reach it.
        set_can_focus(true);
        grab_focus();
    }
}

// Gives the focus back only to a widget that is still in this window, shown and enabled. The held
// reference keeps the object alive but says nothing about where it now is.
void Layer::restoreFocus() {
    if (!m_previousFocus) {
        return;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_state.host.gobj()));
    if (gtk_widget_get_toplevel(m_previousFocus) == toplevel &&
        gtk_widget_is_sensitive(m_previousFocus) && gtk_widget_get_visible(m_previousFocus)) {
        gtk_widget_grab_focus(m_previousFocus);
    }
}

bool Layer::on_key_press_event(GdkEventKey* event) {
    // The base class goes first; Back is considered only for a key it left unhandled.
    if (Gtk::EventBox::on_key_press_event(event)) {
        return true;
    }
    KeyInput input = readKey(*this, *event);
    if (input.action != KeyAction::Back) {
        return false;
    }
    if (input.isDown()) {
        m_state.close(*this, std::nullopt);
    }
    // Back is consumed even when it does not close the layer, so it does not travel on to the
    // parents.
    return true;
}

bool Layer::outsideCard(const GdkEventButton& event) {
    // Coordinates are relative to the window that received the event. One from a child's own
    // window, such as a button's, cannot be measured against the layer and counts as inside.
    if (event.window != get_window()->gobj()) {
        return false;
    }
    int x = 0;
    int y = 0;
    if (!translate_coordinates(m_card, static_cast<int>(event.x), static_cast<int>(event.y), x,
                               y)) {
        return true;
    }
    // The far edges are exclusive: on a card 320 wide, x = 319 is inside and x = 320 is outside.
    return x < 0 || y < 0 || x >= m_card.get_allocated_width() ||
           y >= m_card.get_allocated_height();
}

bool Layer::on_button_press_event(GdkEventButton* event) {
    // Double and triple press events clear the flag, since their type differs from a plain press.
    // Returning true keeps the press from the layer's parents.
    m_pressedOutside = event->type == GDK_BUTTON_PRESS && outsideCard(*event);
    return true;
}

bool Layer::on_button_release_event(GdkEventButton* event) {
    // Both press and release must be outside, so a drag that starts in the card, for example while
    // selecting text, does not close it.
    if (m_pressedOutside && outsideCard(*event)) {
        m_pressedOutside = false;
        m_state.close(*this, std::nullopt);
    }
    return true;
}

std::unique_ptr<Gtk::Widget> buildDialog(const std::string& title, const std::string& body,
                                         const std::vector<std::string>& buttons) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto* heading = Gtk::manage(new Gtk::Label());
    heading->set_text(title);
    heading->set_xalign(0);
    heading->set_line_wrap(true);
    heading->set_max_width_chars(50);
    heading->get_style_context()->add_class("valdora-dialog-title");
    box->pack_start(*heading, false, false);
    if (!body.empty()) {
        auto* text = Gtk::manage(new Gtk::Label());
        text->set_text(body);
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_max_width_chars(50);
        text->get_style_context()->add_class("valdora-dialog-body");
        box->pack_start(*text, false, false);
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(Gtk::ALIGN_END);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = Gtk::manage(new Gtk::Button(buttons[i]));
        // The index is captured as a std::size_t, the exact type indexOf() looks for; another
        // integer type would be read as no answer.
        button->signal_clicked().connect([button, i] { closeOverlay(*button, i); });
        row->pack_start(*button, false, false);
    }
    box->pack_start(*row, false, false);
    box->show_all();
    return box;
}

std::unique_ptr<Gtk::Widget> buildMenu(const std::vector<std::string>& options,
                                       std::optional<std::size_t> current, Gtk::Button** focused) {
    auto scroller = std::make_unique<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    scroller->set_max_content_height(kMenuMaxHeight);
    scroller->set_can_focus(false);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* option = Gtk::manage(new Gtk::Button());
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(options[i]);
        label->set_xalign(0);
        option->add(*label);
        option->set_relief(Gtk::RELIEF_NONE);
        option->get_style_context()->add_class("valdora-menu-option");
        if (current && *current == i) {
            option->get_style_context()->add_class("valdora-menu-current");
            *focused = option;
        }
        option->signal_clicked().connect([option, i] { closeOverlay(*option, i); });
        list->pack_start(*option, false, false);
    }
    scroller->add(*list);
    scroller->show_all();
    // The list sits in a viewport added by the scrolled window; tying it to the vertical
    // adjustment scrolls the focused option into view.
    auto* viewport = dynamic_cast<Gtk::Container*>(scroller->get_child());
    if (viewport) {
        viewport->set_focus_vadjustment(scroller->get_vadjustment());
    }
    return scroller;
}

// Turns a layer's answer into an index. Dismissal and a value of another type both come out as
// nothing. The task is taken by value so that it lives as long as this coroutine.
platform::Task<std::optional<std::size_t>> indexOf(platform::Task<std::optional<std::any>> open) {
    std::optional<std::any> result = co_await open;
    if (result) {
        if (auto* index = std::any_cast<std::size_t>(&*result)) {
            co_return *index;
        }
    }
    co_return std::nullopt;
}

}  // namespace

namespace detail {

platform::Task<std::optional<std::any>> openLayer(Gtk::Widget& from, LayerKind kind,
                                                  std::unique_ptr<Gtk::Widget> content,
                                                  Gtk::Widget* anchor) {
    // `from` and the state are used only before the wait, since the widget or its whole host may
    // be gone when the answer arrives.
    HostState* state = stateOf(from, true);
    if (!state) {
        platform::log("[UI] Katman açılamadı: pencerede katman yeri yok");
        co_return std::nullopt;
    }
    auto awaiter = state->open(kind, std::move(content), anchor, routeOf(from));
    std::optional<std::any> result = co_await awaiter;
    co_return std::move(result);
}

void closeLayer(Gtk::Widget& inside, std::optional<std::any> value) {
    if (Layer* layer = layerOf(inside)) {
        // A closed layer awaiting deletion has already left its host, so no state is found and a
        // repeated click has no effect.
        if (HostState* state = stateOf(*layer, false)) {
            state->close(*layer, std::move(value));
        }
    }
}

}  // namespace detail

platform::Task<std::optional<std::size_t>> showDialog(Gtk::Widget& from, const std::string& title,
                                                      const std::string& body,
                                                      const std::vector<std::string>& buttons) {
    // The content is built here, outside the coroutines, so the title, body and button texts need
    // not outlive this call.
    return indexOf(detail::openLayer(from, detail::LayerKind::Dialog,
                                     buildDialog(title, body, buttons), nullptr));
}

platform::Task<std::optional<std::size_t>> showPopupMenu(Gtk::Widget& from,
                                                         const std::vector<std::string>& options,
                                                         Gtk::Widget* anchor,
                                                         std::optional<std::size_t> current) {
    Gtk::Button* focused = nullptr;
    auto menu = buildMenu(options, current, &focused);
    auto open = detail::openLayer(from, detail::LayerKind::Menu, std::move(menu), anchor);
    // Opening put the focus on the first control; this moves it to the current option. A task
    // already done has no layer waiting, for instance because no host was found, and its option
    // may no longer exist.
    if (focused && !open.done()) {
        focused->grab_focus();
    }
    return indexOf(std::move(open));
}

void dismissOverlay(Gtk::Widget& inside) {
    detail::closeLayer(inside, std::nullopt);
}

void dismissOverlaysOf(Gtk::Widget& inWindow, const Screen& route) {
    HostState* state = stateOf(inWindow, false);
    if (!state) {
        return;
    }
    // Collected first because close() erases from the very vector being searched.
    std::vector<Layer*> owned;
    for (auto& layer : state->layers) {
        if (layer->route() == &route) {
            owned.push_back(layer.get());
        }
    }
    // Topmost first, so each close hands the focus back the way it came.
    for (auto at = owned.rbegin(); at != owned.rend(); ++at) {
        state->close(**at, std::nullopt);
    }
}

// Without a host the message is dropped. A bar still showing is replaced at once, and its
// remaining time is lost.
void showSnackBar(Gtk::Widget& from, const std::string& text, SnackColour colour,
                  unsigned durationMs) {
    if (HostState* state = stateOf(from, true)) {
        state->showSnack(std::make_unique<SnackBar>(text, colour), durationMs);
    }
}

// Takes effect for bars shown afterwards; one already on screen keeps its place.
void keepClearOfSnackBars(Gtk::Widget& control) {
    control.get_style_context()->add_class(kSnackClearClass);
}

// Bottom first. The pointers are borrowed and end with their layers, so they should not be kept
// across a return to the main loop.
std::vector<Gtk::Widget*> openOverlays(Gtk::Widget& from) {
    std::vector<Gtk::Widget*> open;
    if (HostState* state = stateOf(from, false)) {
        for (auto& layer : state->layers) {
            open.push_back(layer.get());
        }
    }
    return open;
}

// Null both when no bar is showing and when the host has no state yet; the host keeps ownership.
Gtk::Widget* shownSnackBar(Gtk::Widget& from) {
    HostState* state = stateOf(from, false);
    return state ? state->snack.get() : nullptr;
}

}  // namespace valdora::engine
