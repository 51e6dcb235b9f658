#include "app/widgets/poster_grid_images.h"

#include <algorithm>
#include <utility>

namespace valdora::widgets {

namespace {

constexpr const char* kImageUserAgent = "Mozilla/5.0";

// The scale GTK draws a widget at that is never placed in a window, as the pictures are: that
// of the display's first monitor.
int unplacedScale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace

// A network image that is never placed in a window: the collection paints it into its cells.
class CellImages::Picture : public engine::NetImage {
public:
    Picture(int width, int height, engine::ImageFit fit) : engine::NetImage(width, height, fit) {
        setPlaceholderFill(Gdk::RGBA("rgba(0,0,0,0)"));
        // GTK allocates only visible widgets; without a parent it is never mapped.
        show();
        int minimum = 0, natural = 0;
        get_preferred_width(minimum, natural);
        get_preferred_height(minimum, natural);
        Gtk::Allocation box(0, 0, width, height);
        size_allocate(box);
    }

    void paint(const Cairo::RefPtr<Cairo::Context>& cr) { on_draw(cr); }

    std::string url;
};

CellImages::CellImages(engine::ImageFit fit, UrlOf urlOf, Redraw redraw)
    : m_fit(fit), m_urlOf(std::move(urlOf)), m_redraw(std::move(redraw)) {}

CellImages::~CellImages() {
    m_startIdle.disconnect();
}

void CellImages::setSize(int width, int height) {
    if (width == m_width && height == m_height) {
        return;
    }
    m_width = width;
    m_height = height;
    m_images.clear();
}

void CellImages::setVisible(std::size_t first, std::size_t last) {
    m_first = first;
    m_last = last;
    std::erase_if(m_images, [&](const auto& item) { return !inView(item.first); });
}

void CellImages::clear() {
    m_images.clear();
    m_queued.clear();
}

bool CellImages::inView(std::size_t index) const {
    return index >= m_first && index < m_last;
}

CellImages::Picture* CellImages::pictureToPaint(std::size_t index) {
    if (m_width <= 0 || m_height <= 0 || !inView(index)) {
        return nullptr;
    }
    std::string url = m_urlOf(index);
    auto found = m_images.find(index);
    if (found != m_images.end() && found->second->url == url) {
        return found->second.get();
    }
    if (url.empty()) {
        m_images.erase(index);
        return nullptr;
    }
    if (!engine::NetImage::heldInMemory(url, m_width, m_height, m_fit, unplacedScale())) {
        m_images.erase(index);
        queueStart(index);
        return nullptr;
    }
    return startPicture(index, std::move(url));
}

CellImages::Picture* CellImages::startPicture(std::size_t index, std::string url) {
    auto picture = std::make_unique<Picture>(m_width, m_height, m_fit);
    picture->url = url;
    picture->signalStateChanged().connect([this, index](engine::NetImage::State state) {
        // A picture found in the memory cache arrives while its cell is being painted. A failed
        // one paints as one still loading, so its cell stays as it is: the pictures of a page
        // often fail together, and painting their cells again would fill one main-loop turn.
        if (!m_painting && state == engine::NetImage::State::Loaded) {
            m_redraw(index);
        }
    });
    ++m_started;
    Picture* raw = picture.get();
    m_images[index] = std::move(picture);
    raw->setUrl(std::move(url), kImageUserAgent);
    return raw;
}

void CellImages::queueStart(std::size_t index) {
    if (std::find(m_queued.begin(), m_queued.end(), index) == m_queued.end()) {
        m_queued.push_back(index);
    }
    if (!m_startIdle.connected()) {
        m_startIdle = Glib::signal_idle().connect(sigc::mem_fun(*this, &CellImages::startQueued));
    }
}

// One picture per call, in the order the cells were painted; those scrolled away are skipped.
bool CellImages::startQueued() {
    while (!m_queued.empty()) {
        const std::size_t index = m_queued.front();
        m_queued.erase(m_queued.begin());
        if (!inView(index) || m_images.count(index) != 0) {
            continue;
        }
        std::string url = m_urlOf(index);
        if (url.empty()) {
            continue;
        }
        startPicture(index, std::move(url));
        return !m_queued.empty();
    }
    return false;
}

bool CellImages::paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index) {
    m_painting = true;
    Picture* picture = pictureToPaint(index);
    m_painting = false;
    if (!picture || picture->state() != engine::NetImage::State::Loaded) {
        return false;
    }
    cr->save();
    picture->paint(cr);
    cr->restore();
    return true;
}

}  // namespace valdora::widgets
