#include "app/widgets/poster_grid_images.h"

#include <utility>

namespace valdora::browser {

namespace {
constexpr const char* kImageUserAgent = "Mozilla/5.0";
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

CellImages::~CellImages() = default;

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
    std::erase_if(m_images, [&](const auto& item) { return item.first < first || item.first >= last; });
}

void CellImages::clear() {
    m_images.clear();
}

CellImages::Picture* CellImages::pictureFor(std::size_t index) {
    if (m_width <= 0 || m_height <= 0 || index < m_first || index >= m_last) {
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
    picture->setUrl(std::move(url), kImageUserAgent);
    Picture* raw = picture.get();
    m_images[index] = std::move(picture);
    return raw;
}

bool CellImages::paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index) {
    m_painting = true;
    Picture* picture = pictureFor(index);
    m_painting = false;
    if (!picture || picture->state() != engine::NetImage::State::Loaded) {
        return false;
    }
    cr->save();
    picture->paint(cr);
    cr->restore();
    return true;
}

}  // namespace valdora::browser
