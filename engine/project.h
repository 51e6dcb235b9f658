// The engine project: which application library to run and the arguments of its entry.
#pragma once

#include <string>
#include <vector>

namespace valdora::engine {

class Project {
public:
    // The application library at lib/libapp.so beside the folder holding the program.
    Project();

    // Copies a NULL-terminated vector (NULL means none).
    void setEntrypointArguments(const char* const* arguments);
    const std::vector<std::string>& entrypointArguments() const { return m_arguments; }

    const std::string& libraryPath() const { return m_libraryPath; }
    void setLibraryPath(std::string path) { m_libraryPath = std::move(path); }

private:
    std::vector<std::string> m_arguments;
    std::string m_libraryPath;
};

}  // namespace valdora::engine
