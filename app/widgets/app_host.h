// The engine view the application runs in, and the plug-in services it provides.
#pragma once

#include <memory>

#include "engine/view.h"

namespace valdora::widgets {

// Set once by the library entry (tests set their own view).
void setHostView(engine::View* view);
engine::View* hostView();

// The service of the named plug-in, or null when no view or no such plug-in is there.
template <typename T>
std::shared_ptr<T> plugin(const char* name) {
    engine::View* view = hostView();
    return view ? view->pluginRegistry().find<T>(name) : nullptr;
}

}  // namespace valdora::widgets
