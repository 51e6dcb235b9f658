// A QR code of a text, drawn with cairo in black on a white rounded tile.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace valdora::quicksetup {

class QrCodeView : public Gtk::DrawingArea {
public:
    QrCodeView(const std::string& text, int size);
    void setSize(int size);
    // The modules, row by row (true = dark); empty when the text could not be encoded.
    const std::vector<std::vector<bool>>& modules() const { return m_modules; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::vector<std::vector<bool>> m_modules;
};

}  // namespace valdora::quicksetup
