// Plug-in registry: hands out one registrar per plug-in name and remembers the order of registration.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace valdora::engine {

class PluginRegistrar {
public:
    explicit PluginRegistrar(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    void markRegistered() { m_registered = true; }
    bool registered() const { return m_registered; }

private:
    std::string m_name;
    bool m_registered = false;
};

class PluginRegistry {
public:
    // The same registrar for the same name; names are kept in the order first asked for.
    PluginRegistrar* registrarFor(const std::string& name);
    std::vector<std::string> names() const { return m_order; }

private:
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::vector<std::string> m_order;
};

}  // namespace valdora::engine
