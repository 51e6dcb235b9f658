// Key-value settings store on SQLite (WAL): typed values, committed before each call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace valdora::platform {

class SettingsStore {
public:
    enum class Type { String, Integer, Double, Bool, StringList };

    // Opens (or creates) the store at `path`. A file that is no database or is corrupt is moved
    // aside with a log line and a fresh store is used. A file that cannot be written now (a
    // full disk, a read-only folder, a lock) stays where it is: it is opened read-only, or, when
    // it cannot even be read, a store for this run only is used; savesKept() is then false. The
    // folder is made 0700, the file 0600.
    static std::unique_ptr<SettingsStore> open(const std::string& path);
    ~SettingsStore();

    // A value stored under another type reads as absent.
    std::optional<std::string> getString(std::string_view key) const;
    std::optional<std::int64_t> getInt(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const;

    // Each returns whether the write was committed.
    bool setString(std::string_view key, std::string_view value);
    bool setInt(std::string_view key, std::int64_t value);
    bool setDouble(std::string_view key, double value);
    bool setBool(std::string_view key, bool value);
    bool setStringList(std::string_view key, const std::vector<std::string>& value);
    // Writes every (key, text) pair and removes every key of `removed`, in one transaction: all
    // are committed, or none.
    bool setStrings(const std::vector<std::pair<std::string_view, std::string_view>>& values,
                    const std::vector<std::string_view>& removed = {});
    bool remove(std::string_view key);
    // Runs `writes` in one transaction: committed when it returns true and the commit succeeds,
    // rolled back otherwise. Returns whether it was committed. `writes` starts no transaction.
    bool inTransaction(const std::function<bool()>& writes);

    bool contains(std::string_view key) const;
    std::optional<Type> typeOf(std::string_view key) const;
    // Keys in the order in which they were first written.
    std::vector<std::string> keys() const;

    // False when the store's file could not be opened for writing: changes are not kept.
    bool savesKept() const { return m_saving; }

    // A connection of its own to this store's file, for a writer on another thread: its writes
    // never land inside a transaction of this one. None when this store's changes are not kept
    // or the file cannot be opened.
    std::unique_ptr<SettingsStore> connectAgain() const;

private:
    explicit SettingsStore(sqlite3* db);
    sqlite3* m_db;
    bool m_saving = true;
};

// The process's store at $XDG_DATA_HOME/valdora_iptv_player/settings.db, opened on first use.
SettingsStore& settings();

// Replaces the process's store (tests point it at a temporary folder).
void useSettingsStore(std::unique_ptr<SettingsStore> store);

}  // namespace valdora::platform
