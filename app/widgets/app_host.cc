/*
 * Keeps one process-wide view pointer without owning it; null until setHostView() is called.
 */
#include "app/widgets/app_host.h"

namespace valdora::widgets {

namespace {
engine::View* g_hostView = nullptr;
}  // namespace

void setHostView(engine::View* view) {
    g_hostView = view;
}

engine::View* hostView() {
    return g_hostView;
}

}  // namespace valdora::widgets
