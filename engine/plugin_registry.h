// Plug-in registry: hands out one registrar per plug-in name; a plug-in leaves its service there.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace valdora::engine {

class View;

// What a plug-in provides; the application finds it by the plug-in's name.
class PluginService {
public:
    virtual ~PluginService() = default;
};

class PluginRegistrar {
public:
    PluginRegistrar(std::string name, View* view) : m_name(std::move(name)), m_view(view) {}
    const std::string& name() const { return m_name; }
    // The view the plug-in serves (its top-level window is the application window).
    View* view() const { return m_view; }

    void provide(std::shared_ptr<PluginService> service) { m_service = std::move(service); }
    const std::shared_ptr<PluginService>& service() const { return m_service; }

private:
    std::string m_name;
    View* m_view;
    std::shared_ptr<PluginService> m_service;
};

class PluginRegistry {
public:
    explicit PluginRegistry(View* view = nullptr) : m_view(view) {}

    // The same registrar for the same name; names are kept in the order first asked for.
    std::shared_ptr<PluginRegistrar> registrarFor(const std::string& name);
    std::vector<std::string> names() const { return m_order; }

    // The service the named plug-in provided, when it is of type T.
    template <typename T>
    std::shared_ptr<T> find(const std::string& name) const {
        auto it = m_registrars.find(name);
        if (it == m_registrars.end()) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<T>(it->second->service());
    }

private:
    View* m_view;
    std::map<std::string, std::shared_ptr<PluginRegistrar>> m_registrars;
    std::vector<std::string> m_order;
};

}  // namespace valdora::engine
