// The network pictures of a virtualised collection's cells: fetched only for the cells in view,
// given up when they scroll away, and painted into a cell by the collection's painter. A picture
// held in memory is painted at the cell's first paint; the others are fetched from an idle
// moment after that paint, one picture a turn, as starting a fetch (a widget, a request and a
// worker) for a page of cells made that paint several times longer.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/material_icon.h"
#include "engine/net_image.h"

namespace valdora::widgets {

class CellImages {
public:
    // The picture address of a cell ("" for none).
    using UrlOf = std::function<std::string(std::size_t index)>;
    // A picture of a cell arrived.
    using Redraw = std::function<void(std::size_t index)>;

    CellImages(engine::ImageFit fit, UrlOf urlOf, Redraw redraw);
    CellImages(const CellImages&) = delete;
    CellImages& operator=(const CellImages&) = delete;
    ~CellImages();

    // Pictures are decoded at this size; a new size drops what is held.
    void setSize(int width, int height);
    // The cells [first, last) are in view: pictures of other cells are given up.
    void setVisible(std::size_t first, std::size_t last);
    // The cells now stand for other items: every picture is dropped.
    void clear();

    // Paints the picture of `index` into the box (0, 0, width, height) and returns true when it
    // has arrived; false while it loads, when it failed and for a cell without one.
    bool paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index);

    std::size_t held() const { return m_images.size(); }
    // How many fetches were started (a cell scrolled back in view may start one again).
    std::size_t started() const { return m_started; }

private:
    class Picture;
    // The picture of `index` to paint now, if any; one to fetch is queued.
    Picture* pictureToPaint(std::size_t index);
    Picture* startPicture(std::size_t index, std::string url);
    bool inView(std::size_t index) const;
    void queueStart(std::size_t index);
    bool startQueued();

    engine::ImageFit m_fit;
    UrlOf m_urlOf;
    Redraw m_redraw;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_first = 0;
    std::size_t m_last = 0;
    std::unordered_map<std::size_t, std::unique_ptr<Picture>> m_images;
    std::size_t m_started = 0;
    bool m_painting = false;
    std::vector<std::size_t> m_queued;
    sigc::connection m_startIdle;
};

}  // namespace valdora::widgets
