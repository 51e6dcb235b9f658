// A signal or timer connection that ends with its owner: it disconnects when destroyed and when
// a new connection replaces it.
#pragma once

#include <sigc++/sigc++.h>

namespace valdora::engine {

class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(sigc::connection connection) : m_connection(std::move(connection)) {}
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { m_connection.disconnect(); }

    ScopedConnection& operator=(sigc::connection connection) {
        m_connection.disconnect();
        m_connection = std::move(connection);
        return *this;
    }

    void disconnect() { m_connection.disconnect(); }
    bool connected() const { return m_connection.connected(); }

private:
    sigc::connection m_connection;
};

}  // namespace valdora::engine
