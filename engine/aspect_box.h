// A box of a fixed aspect ratio whose height follows the width it is given.
#pragma once

#include <gtkmm.h>

namespace valdora::engine {

// Holds one child and fills it. Asked for its height at a width (height-for-width), it answers
// width / ratio, so inside a vertical box it takes the whole width it is allocated, unlike an
// aspect frame, which takes its child's natural height.
class AspectBox : public Gtk::Bin {
public:
    explicit AspectBox(double ratio);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum,
                                              int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    double m_ratio;
};

}  // namespace valdora::engine
