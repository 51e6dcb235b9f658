/*
 * Only attaches the style class; the look itself comes from the theme's CSS.
 */
#include "engine/primary_button.h"

namespace valdora::engine {

void makePrimaryButton(Gtk::Button& button) {
    button.get_style_context()->add_class(kPrimaryButtonClass);
}

}  // namespace valdora::engine
