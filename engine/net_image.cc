/*
 * Gives a drawing area one remote picture at a time, scaled to the box it was built for. A new
 * address goes through start(), which answers from the memory cache or the record of failed
 * addresses when it can and otherwise launches the fetch() coroutine. That tries the disk cache,
 * then the network, and leaves reading, decoding and writing to workers that receive plain values
 * and hold no pointer to the widget. After each wait it checks a watch on m_request before using
 * the widget, so dropping m_request silences a fetch that is still running.
 */
#include "engine/net_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/image_cache.h"

namespace valdora::engine {

namespace {

constexpr std::chrono::milliseconds kHeadTimeout{15000};
constexpr std::chrono::milliseconds kTotalTimeout{30000};
// A picture's body past this is not fetched further: logos, posters and backdrops are far
// smaller, and a body that never ends must not fill the memory.
constexpr std::int64_t kMaxImageBytes = std::int64_t{8} << 20;
// Some loaders decode at the declared size before scaling down: a picture declaring more
// pixels than this (a 4096 x 4096 square) is refused before anything is decoded.
constexpr std::int64_t kMaxImagePixels = std::int64_t{4096} * 4096;
// Bytes handed to the loader at a time, so that a refused picture stops the feed early.
constexpr std::size_t kFeedSize = 64 * 1024;

// A decoded picture handed from a worker to the main loop (plain GObject reference).
class OwnedPixbuf {
public:
    OwnedPixbuf() = default;
    explicit OwnedPixbuf(GdkPixbuf* pixbuf) : m_pixbuf(pixbuf) {}
    OwnedPixbuf(OwnedPixbuf&& other) noexcept : m_pixbuf(std::exchange(other.m_pixbuf, nullptr)) {}
    // The swap leaves the former picture, if there was one, in `other`, whose destructor then
    // releases it.
    OwnedPixbuf& operator=(OwnedPixbuf&& other) noexcept {
        std::swap(m_pixbuf, other.m_pixbuf);
        return *this;
    }
    // An object owns one reference, so a plain copy would release the same reference twice.
    OwnedPixbuf(const OwnedPixbuf&) = delete;
    OwnedPixbuf& operator=(const OwnedPixbuf&) = delete;
    ~OwnedPixbuf() {
        if (m_pixbuf) {
            g_object_unref(m_pixbuf);
        }
    }
    explicit operator bool() const { return m_pixbuf != nullptr; }
    // Main loop only: the picture as a gtkmm object, taking the reference.
    Glib::RefPtr<Gdk::Pixbuf> release() { return Glib::wrap(std::exchange(m_pixbuf, nullptr)); }

private:
    GdkPixbuf* m_pixbuf = nullptr;
};

// Measured in device pixels: start() has already applied the scale factor, so decoding needs
// nothing from the widget.
struct TargetBox {
    int width;
    int height;
    ImageFit fit;
};

// Lives on the stack of decodeAtSize() and reaches the size handler through its data pointer;
// `refused` carries the verdict back to the feeding loop.
struct Decoding {
    TargetBox box;
    bool refused = false;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* decoding = static_cast<Decoding*>(data);
    const TargetBox* box = &decoding->box;
    // A side of 0 would divide by zero below.
    if (width <= 0 || height <= 0) {
        return;
    }
    // Widened before multiplying, since two large int sides can overflow. 8000 x 2000 is
    // 16,000,000 pixels and passes; 5000 x 4000 is 20,000,000 and is refused.
    if (static_cast<std::int64_t>(width) * height > kMaxImagePixels) {
        // A size of nothing tells the loader to allocate nothing and fail.
        decoding->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    // For a 200 x 100 box and a 400 x 400 picture, sx is 0.5 and sy is 0.25: Cover takes 0.5 and
    // decodes to 200 x 200, Contain takes 0.25 and decodes to 100 x 100.
    const double sx = static_cast<double>(box->width) / width;
    const double sy = static_cast<double>(box->height) / height;
    const double scale = box->fit == ImageFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    // A thin picture can round to nothing on one side: 2000 x 2 contained in 100 x 100 scales by
    // 0.05, and a height of 0.1 rounds to 0, which the loader would take as a refusal.
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                               std::max(1, static_cast<int>(std::lround(height * scale))));
}

// Runs on a worker; takes and returns plain values; touches no widget.
OwnedPixbuf decodeAtSize(const std::string& bytes, TargetBox box) {
    if (bytes.empty()) {
        return {};
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    Decoding decoding{box};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &decoding);
    GError* error = nullptr;
    bool ok = true;
    // 150,000 bytes go in as 65,536, 65,536 and 18,928. The size handler runs inside the write
    // call, so a refusal is seen before the next piece.
    for (std::size_t at = 0; ok && !decoding.refused && at < bytes.size(); at += kFeedSize) {
        const std::size_t size = std::min(kFeedSize, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at),
                                     size, &error);
    }
    // The loader has to be closed before it is let go, even after a failed write, so the close
    // comes first in the condition. A failed write has already filled `error`, which must not be
    // set twice, hence the null pointer then.
    ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok && !decoding.refused;
    g_clear_error(&error);
    OwnedPixbuf out;
    if (ok) {
        // The loader only lends its picture, so a reference is taken before the loader is
        // released.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            out = OwnedPixbuf(GDK_PIXBUF(g_object_ref(pixbuf)));
        }
    }
    g_object_unref(loader);
    return out;
}

}  // namespace

NetImage::NetImage(int width, int height, ImageFit fit)
    : m_width(width),
      m_height(height),
      m_fit(fit),
      m_placeholderColor("rgba(255,255,255,0.3)"),
      m_placeholderFill("#1E293B") {
    set_size_request(width, height);
}

// Does what cancel() does except for the state change, so no signal is emitted from a widget being
// destroyed.
NetImage::~NetImage() {
    m_request.reset();
    if (m_cancel) {
        m_cancel->cancel();
    }
}

void NetImage::setUrl(std::string url, std::string userAgent) {
    // The same address in the Failed state also returns here; one given up in Loading went back to
    // Empty and is started again.
    if (url == m_url && userAgent == m_userAgent && m_state != State::Empty) {
        return;
    }
    // Runs before m_url changes: a listener told of Empty here still reads the previous address
    // from url().
    cancel();
    m_url = std::move(url);
    m_userAgent = std::move(userAgent);
    m_pixbuf.reset();
    start();
}

void NetImage::cancel() {
    m_request.reset();
    if (auto token = std::exchange(m_cancel, nullptr)) {
        token->cancel();
    }
    // Loaded and Failed are kept, so giving up after the end of a request does not lose its
    // outcome.
    if (m_state == State::Loading) {
        setState(State::Empty);
    }
}

void NetImage::setPlaceholderGlyph(std::optional<MaterialGlyph> glyph, int size, Gdk::RGBA color) {
    m_placeholderGlyph = glyph;
    m_placeholderSize = size;
    m_placeholderColor = color;
    queue_draw();
}

void NetImage::setPlaceholderFill(Gdk::RGBA fill) {
    m_placeholderFill = fill;
    queue_draw();
}

void NetImage::setCornerRadius(double radius) {
    m_radius = radius;
    queue_draw();
}

void NetImage::setState(State state) {
    if (state == m_state) {
        return;
    }
    m_state = state;
    queue_draw();
    // Emitted last, so listeners find the new state already stored.
    m_stateChanged.emit(state);
}

// A 150 x 100 Cover box at scale 2 gives the address followed by "|300x200|cover". The same
// picture in another size or fit is a separate entry.
std::string NetImage::memoryKey(const std::string& url, int width, int height, ImageFit fit) {
    return url + "|" + std::to_string(width) + "x" + std::to_string(height) +
           (fit == ImageFit::Cover ? "|cover" : "|contain");
}

bool NetImage::heldInMemory(const std::string& url, int width, int height, ImageFit fit,
                            int scale) {
    // Must scale the box exactly as start() does, or the two would look under different keys.
    return static_cast<bool>(
        ImageCache::shared().memory().get(memoryKey(url, width * scale, height * scale, fit)));
}

void NetImage::start() {
    if (m_url.empty()) {
        setState(State::Empty);
        return;
    }
    auto& cache = ImageCache::shared();
    const int scale = get_scale_factor();
    Request request{m_url, m_userAgent, m_width * scale, m_height * scale, m_fit, {}};
    request.memoryKey = memoryKey(m_url, request.width, request.height, m_fit);
    // Memory is asked before the failure record, so a picture still held there is shown even if
    // its address was marked as failed.
    if (auto hit = cache.memory().get(request.memoryKey)) {
        m_pixbuf = hit;
        setState(State::Loaded);
        return;
    }
    if (cache.hasFailed(m_url)) {
        setState(State::Failed);
        return;
    }
    m_request = std::make_unique<platform::Lifetime>();
    m_cancel = std::make_shared<platform::HttpCancel>();
    setState(State::Loading);
    // The request, watch and token are passed by value and so live in the coroutine's frame,
    // independent of the members that cancel() clears.
    fetch(std::move(request), m_request->watch(), m_cancel).detach();
}

platform::Task<void> NetImage::fetch(Request request, platform::Lifetime::Watch watch,
                                     std::shared_ptr<platform::HttpCancel> cancel) {
    const DiskImageCache disk = ImageCache::shared().disk();
    const TargetBox box{request.width, request.height, request.fit};

    auto fromDisk = platform::onWorker([disk, url = request.url, box] {
        auto bytes = disk.read(url);
        if (!bytes) {
            return OwnedPixbuf();
        }
        OwnedPixbuf pixbuf = decodeAtSize(*bytes, box);
        if (!pixbuf) {
            disk.remove(url);  // unreadable: fetch it again
        }
        return pixbuf;
    });
    OwnedPixbuf cached = co_await fromDisk;
    if (!watch.alive()) {
        co_return;
    }
    if (cached) {
        m_pixbuf = cached.release();
        ImageCache::shared().memory().put(request.memoryKey, m_pixbuf);
        // The transfer is over, so a later cancel() finds no token to signal.
        m_cancel.reset();
        setState(State::Loaded);
        co_return;
    }

    platform::HttpRequest http;
    http.url = request.url;
    if (!request.userAgent.empty()) {
        http.headers.emplace_back("User-Agent", request.userAgent);
    }
    http.headTimeout = kHeadTimeout;
    http.totalTimeout = kTotalTimeout;
    http.maxBodyBytes = kMaxImageBytes;
    http.cancel = cancel;
    platform::HttpResult result = co_await platform::HttpClient::shared().get(std::move(http));
    // A request given up is not a failure of the address: it may be shown again later.
    if (cancel->cancelled() || !watch.alive()) {
        co_return;
    }
    // The failure is recorded by address alone, so start() skips the fetch for other sizes of the
    // picture too.
    if (!result.ok()) {
        ImageCache::shared().markFailed(request.url);
        m_cancel.reset();
        setState(State::Failed);
        co_return;
    }

    auto decode = platform::onWorker(
        [disk, url = request.url, bytes = std::move(result.response->body), box] {
            OwnedPixbuf pixbuf = decodeAtSize(bytes, box);
            // Bytes are stored only once they have decoded, and as received rather than scaled, so
            // one disk entry serves boxes of different sizes.
            if (pixbuf) {
                disk.write(url, bytes);
            }
            return pixbuf;
        });
    OwnedPixbuf fresh = co_await decode;
    if (!fresh) {
        // Not a picture: asking again would give the same bytes.
        ImageCache::shared().markFailed(request.url);
    }
    if (!watch.alive()) {
        co_return;
    }
    m_cancel.reset();
    if (!fresh) {
        setState(State::Failed);
        co_return;
    }
    m_pixbuf = fresh.release();
    ImageCache::shared().memory().put(request.memoryKey, m_pixbuf);
    setState(State::Loaded);
}

void NetImage::on_realize() {
    Gtk::DrawingArea::on_realize();
    // Back in view after being given up: load again.
    if (m_state == State::Empty && !m_url.empty()) {
        start();
    }
}

void NetImage::on_unrealize() {
    cancel();
    Gtk::DrawingArea::on_unrealize();
}

bool NetImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // Limited to half of the shorter side so that the corner arcs do not overlap: radius 30 in a
    // 100 x 40 box becomes 20.
    const double r = std::min({m_radius, w / 2, h / 2});
    if (r > 0) {
        cr->begin_new_sub_path();
        cr->arc(w - r, r, r, -M_PI / 2, 0);
        cr->arc(w - r, h - r, r, 0, M_PI / 2);
        cr->arc(r, h - r, r, M_PI / 2, M_PI);
        cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        cr->clip();
    }
    if (m_state == State::Loaded && m_pixbuf) {
        // The picture was decoded in device pixels, so it is divided back: 300 pixels at scale 2
        // draw 150 wide. Where Cover leaves it wider than the box, the offset below is negative
        // and both edges are cut equally.
        const int scale = get_scale_factor();
        const double pw = static_cast<double>(m_pixbuf->get_width()) / scale;
        const double ph = static_cast<double>(m_pixbuf->get_height()) / scale;
        cr->rectangle(0, 0, w, h);
        cr->clip();
        cr->translate((w - pw) / 2, (h - ph) / 2);
        cr->scale(1.0 / scale, 1.0 / scale);
        Gdk::Cairo::set_source_pixbuf(cr, m_pixbuf, 0, 0);
        cr->paint();
        return true;
    }
    // Paints the whole clip, so the fill follows the rounded corners set above.
    if (m_placeholderFill.get_alpha() > 0) {
        Gdk::Cairo::set_source_rgba(cr, m_placeholderFill);
        cr->paint();
    }
    if (m_placeholderGlyph) {
        drawMaterialIcon(cr, *this, *m_placeholderGlyph, m_placeholderSize, m_placeholderColor,
                         (w - m_placeholderSize) / 2, (h - m_placeholderSize) / 2);
    }
    return true;
}

}  // namespace valdora::engine
