/*
 * Encodes the text once, in the constructor, and keeps the result as a grid of booleans. Each draw
 * paints the white tile and then the dark modules from that grid, scaled to the space the widget
 * has. A failed encoding leaves the grid empty, and the draw stops after the tile.
 */
#include "app/quicksetup/ui/qr_code_view.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>

namespace valdora::quicksetup {

QrCodeView::QrCodeView(const std::string& text, int size) {
    set_name("qr-code");
    if (QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)) {
        const int width = code->width;
        m_modules.assign(static_cast<std::size_t>(width), std::vector<bool>(width));
        for (int y = 0; y < width; ++y) {
            for (int x = 0; x < width; ++x) {
                // Only the lowest bit of a libqrencode byte tells dark from light; the others
                // describe the module's role.
                m_modules[y][x] = (code->data[y * width + x] & 1) != 0;
            }
        }
        QRcode_free(code);
    }
    setSize(size);
}

void QrCodeView::setSize(int size) {
    set_size_request(size, size);
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double side = std::min(get_allocated_width(), get_allocated_height());
    const double radius = side * 0.06;
    cr->set_source_rgb(1, 1, 1);
    cr->begin_new_sub_path();
    cr->arc(side - radius, radius, radius, -M_PI / 2, 0);
    cr->arc(side - radius, side - radius, radius, 0, M_PI / 2);
    cr->arc(radius, side - radius, radius, M_PI / 2, M_PI);
    cr->arc(radius, radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->fill();
    if (m_modules.empty()) {
        return true;
    }
    // Four modules of quiet zone on every side, as readers expect.
    const double count = static_cast<double>(m_modules.size()) + 8;
    // A code 21 modules wide counts as 29 with its margins, so at 240 pixels a module is about
    // 8.28 pixels.
    const double module = side / count;
    cr->set_source_rgb(0, 0, 0);
    for (std::size_t y = 0; y < m_modules.size(); ++y) {
        for (std::size_t x = 0; x < m_modules.size(); ++x) {
            if (m_modules[y][x]) {
                // The extra half pixel overlaps the next module and hides light seams at
                // fractional edges.
                cr->rectangle((x + 4) * module, (y + 4) * module, module + 0.5, module + 0.5);
            }
        }
    }
    cr->fill();
    return true;
}

}  // namespace valdora::quicksetup
