/*
 * Derives the default library path from the running executable and keeps its own copies of the
 * entry arguments.
 */
#include "engine/project.h"

#include <glib.h>

namespace valdora::engine {

namespace {
std::string programFolder() {
    g_autoptr(GError) error = nullptr;
    g_autofree char* exe = g_file_read_link("/proc/self/exe", &error);
    if (!exe) {
        // An unreadable link makes the library path relative to the working directory:
        // ./../lib/libapp.so.
        return ".";
    }
    g_autofree char* dir = g_path_get_dirname(exe);
    // The returned std::string copies dir before g_autofree releases it.
    return dir;
}
}  // namespace

Project::Project() : m_libraryPath(programFolder() + "/../lib/libapp.so") {}

void Project::setEntrypointArguments(const char* const* arguments) {
    m_arguments.clear();
    for (auto* it = arguments; it && *it; ++it) {
        m_arguments.emplace_back(*it);
    }
}

}  // namespace valdora::engine
