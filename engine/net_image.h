// A picture from the network: fetched asynchronously, cached on disk and in memory, decoded at
// the size it is shown, with a placeholder while it loads and when it fails.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/material_icon.h"
#include "platform/http_client.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::engine {

enum class ImageFit {
    Contain,  // the whole picture inside the box, centred
    Cover,    // the box filled, the picture cut at its edges
};

class NetImage : public Gtk::DrawingArea {
public:
    enum class State { Empty, Loading, Loaded, Failed };

    NetImage(int width, int height, ImageFit fit = ImageFit::Cover);
    ~NetImage() override;

    // Shows the picture at `url` (an empty address shows the placeholder and fetches nothing);
    // a request for the previous address is given up. `userAgent` is sent with the fetch.
    void setUrl(std::string url, std::string userAgent);
    // Gives up the current request (its item scrolled away); a later setUrl starts again.
    void cancel();

    // Drawn centred while loading and on failure, over the placeholder fill.
    void setPlaceholderGlyph(std::optional<MaterialGlyph> glyph, int size, Gdk::RGBA color);
    // Colour of the box behind the placeholder glyph; fully transparent draws no box.
    void setPlaceholderFill(Gdk::RGBA fill);
    void setCornerRadius(double radius);

    // Whether a NetImage of this box and fit, drawn at `scale`, shows the picture at `url` as
    // soon as it is given the address: from the memory cache, without a fetch.
    static bool heldInMemory(const std::string& url, int width, int height, ImageFit fit,
                             int scale);
    // The key of the memory cache that a picture of this box in pixels and fit is kept under.
    static std::string memoryKey(const std::string& url, int width, int height, ImageFit fit);

    State state() const { return m_state; }
    const std::string& url() const { return m_url; }
    sigc::signal<void(State)>& signalStateChanged() { return m_stateChanged; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    void on_unrealize() override;

private:
    struct Request {
        std::string url;
        std::string userAgent;
        int width;
        int height;
        ImageFit fit;
        std::string memoryKey;
    };

    void start();
    void setState(State state);
    platform::Task<void> fetch(Request request, platform::Lifetime::Watch watch,
                               std::shared_ptr<platform::HttpCancel> cancel);

    int m_width;
    int m_height;
    ImageFit m_fit;
    double m_radius = 0;
    std::string m_url;
    std::string m_userAgent;
    State m_state = State::Empty;
    Glib::RefPtr<Gdk::Pixbuf> m_pixbuf;
    std::optional<MaterialGlyph> m_placeholderGlyph;
    int m_placeholderSize = 24;
    Gdk::RGBA m_placeholderColor;
    Gdk::RGBA m_placeholderFill;
    // One per request: cancel() or a new address ends it, so late results are dropped.
    std::unique_ptr<platform::Lifetime> m_request;
    std::shared_ptr<platform::HttpCancel> m_cancel;
    sigc::signal<void(State)> m_stateChanged;
};

}  // namespace valdora::engine
