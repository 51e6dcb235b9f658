// Dialogs, bottom sheets, popup menus and snack bars, drawn inside the window as layers over
// the route stack.
//
// Dialog, sheet and menu layers are modal: the routes and layers beneath them take neither keys
// nor pointer until they close. Each answers the user's choice through a Task, and nothing when
// it is dismissed (a back key or a tap outside its card). The layers live in the nearest
// enclosing Gtk::Overlay styled "valdora-root", else in the outermost Gtk::Overlay.
#pragma once

#include <gtkmm.h>

#include <any>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/task.h"

namespace valdora::engine {

namespace detail {
enum class LayerKind { Dialog, Sheet, Menu };
platform::Task<std::optional<std::any>> openLayer(Gtk::Widget& from, LayerKind kind,
                                                  std::unique_ptr<Gtk::Widget> content,
                                                  Gtk::Widget* anchor);
void closeLayer(Gtk::Widget& inside, std::optional<std::any> value);
}  // namespace detail

// A title, a body text and a row of buttons; answers the index of the button pressed.
platform::Task<std::optional<std::size_t>> showDialog(Gtk::Widget& from, const std::string& title,
                                                      const std::string& body,
                                                      const std::vector<std::string>& buttons);

namespace detail {
template <typename T>
platform::Task<std::optional<T>> openTypedLayer(Gtk::Widget& from, LayerKind kind,
                                                std::unique_ptr<Gtk::Widget> content,
                                                Gtk::Widget* anchor) {
    auto opened = openLayer(from, kind, std::move(content), anchor);
    std::optional<std::any> result = co_await opened;
    if (result) {
        if (auto* value = std::any_cast<T>(&*result)) {
            co_return std::move(*value);
        }
    }
    co_return std::nullopt;
}
}  // namespace detail

// Any content rising from the foot of the window; the content answers by calling closeOverlay
// with a value of type T from one of its widgets.
template <typename T>
platform::Task<std::optional<T>> showBottomSheet(Gtk::Widget& from,
                                                 std::unique_ptr<Gtk::Widget> content) {
    return detail::openTypedLayer<T>(from, detail::LayerKind::Sheet, std::move(content), nullptr);
}

// Any content in a dialog card centred over the window; answers like a bottom sheet.
template <typename T>
platform::Task<std::optional<T>> showContentDialog(Gtk::Widget& from,
                                                   std::unique_ptr<Gtk::Widget> content) {
    return detail::openTypedLayer<T>(from, detail::LayerKind::Dialog, std::move(content), nullptr);
}

// Any content as a popup menu just below `anchor`; the content scrolls by itself where it must.
template <typename T>
platform::Task<std::optional<T>> showContentMenu(Gtk::Widget& from,
                                                 std::unique_ptr<Gtk::Widget> content,
                                                 Gtk::Widget& anchor) {
    return detail::openTypedLayer<T>(from, detail::LayerKind::Menu, std::move(content), &anchor);
}

// A list of options, opened just below `anchor` (centred without one), the `current` option
// focused; answers the index of the option chosen.
platform::Task<std::optional<std::size_t>> showPopupMenu(
    Gtk::Widget& from, const std::vector<std::string>& options, Gtk::Widget* anchor = nullptr,
    std::optional<std::size_t> current = std::nullopt);

// Closes the layer that holds `inside` with `value`, or with nothing.
template <typename T>
void closeOverlay(Gtk::Widget& inside, T value) {
    detail::closeLayer(inside, std::any(std::move(value)));
}
void dismissOverlay(Gtk::Widget& inside);

class Screen;
// Dismisses the modal layers that were opened from inside `route`, over the window that holds
// `inWindow`: a layer never outlives the route it belongs to. The navigator calls it when a
// route leaves its stack.
void dismissOverlaysOf(Gtk::Widget& inWindow, const Screen& route);

// A message at the foot of the window; a new one replaces the one shown. It takes no input.
enum class SnackColour { Slate, Red, Orange, Green };
void showSnackBar(Gtk::Widget& from, const std::string& text,
                  SnackColour colour = SnackColour::Slate, unsigned durationMs = 4000);

// Marks a control that floats at the foot of its screen (an add button): snack bars stand above
// it while it is shown.
void keepClearOfSnackBars(Gtk::Widget& control);

// The modal layers open over the window that holds `from`, the topmost last.
[[nodiscard]] std::vector<Gtk::Widget*> openOverlays(Gtk::Widget& from);
// The snack bar shown over that window, or none.
[[nodiscard]] Gtk::Widget* shownSnackBar(Gtk::Widget& from);

}  // namespace valdora::engine
