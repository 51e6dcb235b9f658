/*
 * Keeps typed settings in one SQLite table, a row per key holding the value and the name of its
 * type. open() works down a ladder: a writable file, a fresh file once damage is confirmed, the
 * old file read-only, and last a database in memory. Getters look for key and type together and
 * setters share one upsert, so a value must be read as the type it was written with. A Statement
 * finalizes itself at scope exit, which has to happen before its connection closes. settings()
 * opens the process's store on first use unless useSettingsStore() has put one in place.
 */
#include "platform/settings_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"

namespace valdora::platform {

namespace {

// `value` has no declared type, so SQLite stores what is bound without converting it. `ord`
// records the order in which keys were first added.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value,"
    " ord INTEGER NOT NULL)";

// Stored type names; part of the file format.
const char* typeName(SettingsStore::Type type) {
    switch (type) {
        case SettingsStore::Type::String:
            return "string";
        case SettingsStore::Type::Integer:
            return "integer";
        case SettingsStore::Type::Double:
            return "double";
        case SettingsStore::Type::Bool:
            return "bool";
        case SettingsStore::Type::StringList:
            return "string_list";
    }
    return "";
}

std::optional<SettingsStore::Type> typeFromName(std::string_view name) {
    using T = SettingsStore::Type;
    // Searches through typeName(), so the names are spelled in one place. A name it does not know
    // gives nullopt.
    for (T t : {T::String, T::Integer, T::Double, T::Bool, T::StringList}) {
        if (name == typeName(t))
            return t;
    }
    return std::nullopt;
}

// One prepared statement, finalized on scope exit. Parameters are always bound, never spliced.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // A failed prepare leaves a null statement, on which bindText() returns false and step()
        // returns SQLITE_ERROR. Callers can therefore chain the calls and test just the end
        // result.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    bool bindText(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not last until step().
        return m_stmt && sqlite3_bind_text64(m_stmt, index, text.data(), text.size(),
                                             SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

std::string columnText(sqlite3_stmt* stmt, int col) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, col));
    // The byte count, not a terminator, sets the length, so text with embedded zero bytes comes
    // back whole. A NULL or empty column gives "".
    int size = sqlite3_column_bytes(stmt, col);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

bool execAll(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// True when the file holds a readable database whose settings table, if any, has our
// columns. Checked before anything is written, so a file moved aside stays as it was found.
bool hasUsableSchema(sqlite3* db) {
    {
        // The inner scope finalizes this statement before the table is examined. An intact
        // database answers with the single row "ok".
        Statement check(db, "PRAGMA quick_check");
        if (!check || check.step() != SQLITE_ROW || columnText(check.get(), 0) != "ok") {
            return false;
        }
    }
    Statement info(db, "SELECT name FROM pragma_table_info('settings')");
    if (!info)
        return false;
    int found = 0;
    int columns = 0;
    int rc;
    while ((rc = info.step()) == SQLITE_ROW) {
        ++columns;
        std::string name = columnText(info.get(), 0);
        if (name == "key" || name == "type" || name == "value" || name == "ord")
            ++found;
    }
    // A missing table gives zero columns and passes, as in a new file. Otherwise exactly our four
    // are required: one extra column makes columns 5 and found 4, which fails. SQLITE_DONE rules
    // out a loop that ended on an error.
    return rc == SQLITE_DONE && found == columns && (columns == 0 || columns == 4);
}

bool prepareSchema(sqlite3* db) {
    // Set first, so that the checks below also wait up to two seconds for another connection's
    // lock.
    sqlite3_busy_timeout(db, 2000);
    if (!hasUsableSchema(db))
        return false;
    if (!execAll(db, "PRAGMA journal_mode=WAL"))
        return false;
    // In WAL mode, FULL syncs the journal at each commit, so a saved setting survives a power
    // loss.
    if (!execAll(db, "PRAGMA synchronous=FULL"))
        return false;
    if (!execAll(db, kSchema))
        return false;
    // An empty table ends with SQLITE_DONE and a filled one with SQLITE_ROW; both show that the
    // columns can be read.
    Statement probe(db, "SELECT key, type, value, ord FROM settings LIMIT 1");
    int rc = probe.step();
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

void restrictFile(const std::string& path) {
    if (files::exists(path))
        ::chmod(path.c_str(), 0600);
}

// The connection and, when the file cannot be used, SQLite's primary result code.
struct Opened {
    sqlite3* db = nullptr;
    int code = SQLITE_OK;
};

Opened openWritable(const std::string& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // prepareSchema() runs only on a connection that opened.
    if (rc != SQLITE_OK || !prepareSchema(db)) {
        // Read before the close, which frees the handle. SQLite can hand back a handle even when
        // opening fails, so it is closed on this path too. Masking with 0xff reduces an extended
        // code to its primary one: 266 becomes 10, SQLITE_IOERR.
        int code = db ? sqlite3_errcode(db) : rc;
        sqlite3_close(db);
        // A readable file whose tables are not ours fails without an error code of its own.
        return {nullptr, (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
                             ? SQLITE_NOTADB
                             : code & 0xff};
    }
    // The journal files hold settings too, so they get the same owner-only mode as the database.
    for (const char* suffix : {"", "-wal", "-shm"})
        restrictFile(path + suffix);
    return {db, SQLITE_OK};
}

// The file read as it stands, for a run in which nothing can be written to it. When not even
// the journal's index can be made (a full disk), it is read as an unchanging file, but never
// while another process holds it: that one may be writing it.
sqlite3* openReadOnly(const std::string& path) {
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = "file:" + path + query;
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            // Opening alone does not read the file, so a real query decides whether this way of
            // opening works. The statement ends with the block, before sqlite3_close(), which
            // refuses to close while a statement is open.
            Statement probe(db, "SELECT key, type, value, ord FROM settings LIMIT 1");
            rc = probe.step();
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                return db;
            }
            rc = sqlite3_errcode(db) & 0xff;
        }
        sqlite3_close(db);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            break;
        }
    }
    return nullptr;
}

// Only a file SQLite itself calls no database or corrupt, and that its integrity check then
// finds damaged (or holding tables that are not ours), counts as damaged: a full disk, a
// read-only folder, a lock or an I/O error leave an intact store that must stay where it is.
bool confirmedDamaged(const std::string& path, int code) {
    if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT) {
        return false;
    }
    sqlite3* db = nullptr;
    std::string uri = "file:" + path + "?mode=ro";
    // Stays false when the file cannot even be opened, so such a file is not moved.
    bool damaged = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        Statement check(db, "PRAGMA integrity_check");
        if (check.step() == SQLITE_ROW) {
            damaged = columnText(check.get(), 0) != "ok" || !hasUsableSchema(db);
        } else {
            // The check could not run. A lock or I/O error says nothing about the content, so just
            // the two damage codes count.
            const int failed = sqlite3_errcode(db) & 0xff;
            damaged = failed == SQLITE_NOTADB || failed == SQLITE_CORRUPT;
        }
    }
    sqlite3_close(db);
    return damaged;
}

std::int64_t nowMs() {
    return wallNowMs();
}

// Moves a damaged database and its journal files aside; an old journal left in place would be
// replayed into the fresh store.
void moveAside(const std::string& path) {
    if (!files::exists(path))
        return;
    // The three files share one time stamp and keep their suffixes, so they still belong together:
    // "settings.db-wal" becomes "settings.db.damaged-1700000000000-wal".
    std::string aside = path + ".damaged-" + std::to_string(nowMs());
    log("settings: damaged store " + path + " moved to " + aside);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path + suffix;
        if (files::exists(from))
            std::rename(from.c_str(), (aside + suffix).c_str());
    }
}

std::unique_ptr<SettingsStore> g_store;

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path) {
    auto slash = path.find_last_of('/');
    // A bare file name or a file directly under "/" has no folder to create.
    if (slash != std::string::npos && slash > 0) {
        std::string dir = path.substr(0, slash);
        // Only a folder created here is set to 0700; one that already exists keeps its mode.
        if (!files::exists(dir) && files::ensureDir(dir, 0700))
            ::chmod(dir.c_str(), 0700);
    }
    // Create the file owner-only before SQLite does, so it is never readable by others.
    auto createOwnerOnly = [&path] {
        // An existing file is left alone, so its settings stay. A new one is created with no
        // content, which SQLite accepts as an empty database.
        if (files::exists(path))
            return;
        files::StreamWriter create(path, 0600);
        (void)create.finish();
    };
    createOwnerOnly();
    Opened opened = openWritable(path);
    // Tried once more, and only after confirmed damage. The old files must be gone before the new
    // one is created, or createOwnerOnly() would find the path taken and do nothing.
    if (!opened.db && confirmedDamaged(path, opened.code)) {
        moveAside(path);
        createOwnerOnly();
        opened = openWritable(path);
    }
    sqlite3* db = opened.db;
    // Taken before the fallbacks below fill `db`, so a read-only or in-memory store is not marked
    // as saving.
    bool saving = db != nullptr;
    if (!db && (db = openReadOnly(path))) {
        log("settings: cannot write " + path + " (" + sqlite3_errstr(opened.code) +
            "); settings are read but cannot be saved right now");
    }
    if (!db) {
        // Nowhere to read or write: keep the program running on a store that lasts for this run.
        log("settings: cannot open " + path + "; settings will not be kept");
        // Writes to this store succeed and can be read back, but they end with the connection.
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        execAll(db, kSchema);
    }
    // The store takes over the connection and closes it in its destructor.
    auto store = std::unique_ptr<SettingsStore>(new SettingsStore(db));
    store->m_saving = saving;
    return store;
}

SettingsStore::SettingsStore(sqlite3* db) : m_db(db) {}

std::unique_ptr<SettingsStore> SettingsStore::connectAgain() const {
    const char* file = sqlite3_db_filename(m_db, "main");
    // A store that cannot save gets no second connection. An in-memory database has an empty file
    // name, and opening it again would give a separate, empty one.
    if (!m_saving || file == nullptr || *file == '\0') {
        return nullptr;
    }
    // Uses the writable path alone: on failure the caller gets null, and no file is moved or
    // opened read-only.
    sqlite3* db = openWritable(file).db;
    return db ? std::unique_ptr<SettingsStore>(new SettingsStore(db)) : nullptr;
}

SettingsStore::~SettingsStore() {
    sqlite3_close(m_db);
}

namespace {

// The stored value of `key` when it has `type`; the statement is left on that row.
bool selectTyped(Statement& stmt, std::string_view key, SettingsStore::Type type) {
    // The type is part of the match, so a value stored under another type reads as missing instead
    // of being converted.
    return stmt.bindText(1, key) && stmt.bindText(2, typeName(type)) && stmt.step() == SQLITE_ROW;
}

constexpr const char* kSelectTyped = "SELECT value FROM settings WHERE key = ?1 AND type = ?2";

// A new key gets the highest `ord` plus one: after 1, 2 and 5 comes 6, and an empty table starts
// at 1. Overwriting a key changes its type and value but not `ord`, so it keeps its place in
// keys().
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value, ord)"
    " VALUES (?1, ?2, ?3, (SELECT IFNULL(MAX(ord), 0) + 1 FROM settings))"
    " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

}  // namespace

std::optional<std::string> SettingsStore::getString(std::string_view key) const {
    Statement stmt(m_db, kSelectTyped);
    // nullopt means no such string; a stored empty string comes back as "".
    if (!selectTyped(stmt, key, Type::String))
        return std::nullopt;
    return columnText(stmt.get(), 0);
}

std::optional<std::int64_t> SettingsStore::getInt(std::string_view key) const {
    Statement stmt(m_db, kSelectTyped);
    if (!selectTyped(stmt, key, Type::Integer))
        return std::nullopt;
    return sqlite3_column_int64(stmt.get(), 0);
}

std::optional<double> SettingsStore::getDouble(std::string_view key) const {
    Statement stmt(m_db, kSelectTyped);
    if (!selectTyped(stmt, key, Type::Double))
        return std::nullopt;
    // SQLite stores a NaN as NULL.
    if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return sqlite3_column_double(stmt.get(), 0);
}

std::optional<bool> SettingsStore::getBool(std::string_view key) const {
    Statement stmt(m_db, kSelectTyped);
    if (!selectTyped(stmt, key, Type::Bool))
        return std::nullopt;
    return sqlite3_column_int64(stmt.get(), 0) != 0;
}

std::optional<std::vector<std::string>> SettingsStore::getStringList(std::string_view key) const {
    Statement stmt(m_db, kSelectTyped);
    if (!selectTyped(stmt, key, Type::StringList))
        return std::nullopt;
    // Broken text gives a discarded value instead of an exception, and that is not an array
    // either.
    auto parsed = nlohmann::json::parse(columnText(stmt.get(), 0), nullptr, false);
    if (!parsed.is_array())
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(parsed.size());
    for (const auto& item : parsed) {
        // One item of another type rejects the whole list, so a caller does not get a shortened
        // one.
        if (!item.is_string())
            return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    Statement stmt(m_db, kUpsert);
    return stmt.bindText(1, key) && stmt.bindText(2, typeName(Type::String)) &&
           stmt.bindText(3, value) && stmt.step() == SQLITE_DONE;
}

bool SettingsStore::setStrings(
    const std::vector<std::pair<std::string_view, std::string_view>>& values,
    const std::vector<std::string_view>& removed) {
    // All changes are committed together or not at all. Removals come last, so a key named in both
    // lists ends up removed.
    return inTransaction([&] {
        for (const auto& [key, value] : values) {
            if (!setString(key, value)) {
                return false;
            }
        }
        for (std::string_view key : removed) {
            if (!remove(key)) {
                return false;
            }
        }
        return true;
    });
}

bool SettingsStore::inTransaction(const std::function<bool()>& writes) {
    // IMMEDIATE takes the write lock now, so waiting for another writer happens before the first
    // change. SQLite does not nest BEGIN: a call from inside `writes`, setStrings() included,
    // returns false here and leaves the outer transaction open.
    if (!execAll(m_db, "BEGIN IMMEDIATE")) {
        return false;
    }
    // When `writes` returns false, COMMIT is not tried. A COMMIT that fails can leave the
    // transaction open, so both cases roll back.
    if (!writes() || !execAll(m_db, "COMMIT")) {
        execAll(m_db, "ROLLBACK");
        return false;
    }
    return true;
}

bool SettingsStore::setInt(std::string_view key, std::int64_t value) {
    Statement stmt(m_db, kUpsert);
    // The bindText() calls come first because they fail on a null statement, which keeps it from
    // reaching the direct SQLite call.
    return stmt.bindText(1, key) && stmt.bindText(2, typeName(Type::Integer)) &&
           sqlite3_bind_int64(stmt.get(), 3, value) == SQLITE_OK && stmt.step() == SQLITE_DONE;
}

bool SettingsStore::setDouble(std::string_view key, double value) {
    Statement stmt(m_db, kUpsert);
    return stmt.bindText(1, key) && stmt.bindText(2, typeName(Type::Double)) &&
           sqlite3_bind_double(stmt.get(), 3, value) == SQLITE_OK && stmt.step() == SQLITE_DONE;
}

bool SettingsStore::setBool(std::string_view key, bool value) {
    Statement stmt(m_db, kUpsert);
    // Stored as 1 or 0 under its own type name, so getInt() does not find it.
    return stmt.bindText(1, key) && stmt.bindText(2, typeName(Type::Bool)) &&
           sqlite3_bind_int64(stmt.get(), 3, value ? 1 : 0) == SQLITE_OK &&
           stmt.step() == SQLITE_DONE;
}

bool SettingsStore::setStringList(std::string_view key, const std::vector<std::string>& value) {
    // A JSON array keeps empty items, commas and any other character apart.
    std::string encoded =
        nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Statement stmt(m_db, kUpsert);
    return stmt.bindText(1, key) && stmt.bindText(2, typeName(Type::StringList)) &&
           stmt.bindText(3, encoded) && stmt.step() == SQLITE_DONE;
}

bool SettingsStore::remove(std::string_view key) {
    Statement stmt(m_db, "DELETE FROM settings WHERE key = ?1");
    // Deleting a key that is not there also ends in SQLITE_DONE and returns true.
    return stmt.bindText(1, key) && stmt.step() == SQLITE_DONE;
}

bool SettingsStore::contains(std::string_view key) const {
    // A row whose type name is unknown counts as absent here, though keys() still lists it.
    return typeOf(key).has_value();
}

std::optional<SettingsStore::Type> SettingsStore::typeOf(std::string_view key) const {
    Statement stmt(m_db, "SELECT type FROM settings WHERE key = ?1");
    if (!stmt.bindText(1, key) || stmt.step() != SQLITE_ROW)
        return std::nullopt;
    return typeFromName(columnText(stmt.get(), 0));
}

std::vector<std::string> SettingsStore::keys() const {
    std::vector<std::string> out;
    // Oldest key first. A key that is removed and set again gets a new `ord` and moves to the end.
    Statement stmt(m_db, "SELECT key FROM settings ORDER BY ord");
    while (stmt.step() == SQLITE_ROW)
        out.push_back(columnText(stmt.get(), 0));
    return out;
}

SettingsStore& settings() {
    // Opened on the first call, so a store given to useSettingsStore() before then keeps the
    // default file from being opened.
    if (!g_store)
        g_store = SettingsStore::open(folders::dataDir() + "/settings.db");
    return *g_store;
}

void useSettingsStore(std::unique_ptr<SettingsStore> store) {
    // The previous store is destroyed and its connection closed, so references from earlier
    // settings() calls must no longer be used. Passing null makes the next settings() call open
    // the default file.
    g_store = std::move(store);
}

}  // namespace valdora::platform
