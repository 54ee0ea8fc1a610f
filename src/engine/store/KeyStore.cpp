#include "engine/store/KeyStore.h"

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

// Only outside tools can hold the database lock (the lock file keeps other games out),
// so a short wait is enough.
constexpr int kBusyTimeoutMs = 250;

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string errnoText(int e) { return std::strerror(e); }

std::string parentDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A rename or a new file is only durable once its directory is synced.
void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool anyExists(const std::string& base) {
    if (exists(base)) return true;
    for (auto* c : kCompanions)
        if (exists(base + c)) return true;
    return false;
}

// Moves the file and its companions aside together so nothing is lost and no stale
// -wal is left for SQLite to pair with (or delete beside) the fresh file.
bool moveAside(const std::string& path, std::string* movedTo, std::string* error) {
    std::string base = path + ".damaged-" + utcStamp();
    std::string target = base;
    for (int n = 2; anyExists(target); ++n) target = base + "-" + std::to_string(n);

    if (::rename(path.c_str(), target.c_str()) != 0) {
        *error = "Saved keys at " + path + " are unreadable and could not be moved aside to " +
                 target + ": " + errnoText(errno);
        return false;
    }
    for (auto* c : kCompanions) {
        std::string from = path + c;
        if (!exists(from)) continue;
        if (::rename(from.c_str(), (target + c).c_str()) != 0) {
            *error = "Saved keys at " + path + " were moved aside to " + target + " but " + from +
                     " could not be: " + errnoText(errno);
            return false;
        }
    }
    syncDir(parentDir(path));
    *movedTo = target;
    return true;
}

// The log line must stay one line; a damaged file can yield pages of findings.
std::string oneLine(const std::string& text) {
    constexpr size_t kMax = 200;
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ';';
            out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
    if (out.size() > kMax) out = out.substr(0, kMax) + "...";
    return out;
}

bool isBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Only what the file holds counts as damage. I/O errors, a full disk, missing rights or
// a read-only file say nothing about the contents, and moving an intact save aside for
// them would lose it.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// SQLite's message with the system's reason behind it, and the likely culprit where
// one can be seen, so the player knows what to fix.
std::string describe(sqlite3* db, int rc, const std::string& path) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // SQLite records the system's error only for these; for others it is a stale one.
    int primary = rc & 0xff;
    int sysErr = db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) ? sqlite3_system_errno(db) : 0;
    if (sysErr != 0) text += " (" + errnoText(sysErr) + ")";
    if (exists(path) && !isRegularFile(path)) text += "; " + path + " is not a regular file";
    for (auto* c : kCompanions) {
        std::string companion = path + c;
        if (exists(companion) && !isRegularFile(companion))
            text += "; " + companion + " is not a regular file, remove it";
    }
    std::string dir = parentDir(path);
    if (::access(dir.c_str(), W_OK) != 0) text += "; the folder " + dir + " is not writable";
    return text;
}

} // namespace

std::string KeyStore::busyMessage(const std::string& path) {
    return "Saved keys at " + path + " are in use by another running game (busy)";
}

KeyStore::KeyStore(std::string path) : path_(std::move(path)) {}

KeyStore::~KeyStore() {
    Prefs::storeClosing(this);
    if (!unsaved_.empty() && db_ && !retryUnsaved())
        Log::error("Saved keys at " + path_ + " closed with " + std::to_string(unsaved_.size()) +
                   " unsaved keys; they are lost: " + lastWriteError_);
    closeDb();
    // Released only after the database is closed, so the next game never sees it half open.
    if (lockFd_ >= 0) ::close(lockFd_);
}

void KeyStore::closeDb() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    values_.clear();
}

std::unique_ptr<KeyStore> KeyStore::inMemory() {
    return std::unique_ptr<KeyStore>(new KeyStore(std::string()));
}

std::unique_ptr<KeyStore> KeyStore::open(const std::string& path, std::string* error, const std::string& vfs) {
    auto fail = [&](std::string text) -> std::unique_ptr<KeyStore> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (path.empty()) return fail("No path given for saved keys");

    std::unique_ptr<KeyStore> store(new KeyStore(path));
    std::string lockPath = path + ".lock";
    store->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (store->lockFd_ < 0)
        return fail("Could not open lock file " + lockPath + ": " + errnoText(errno));
    if (::flock(store->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return fail(busyMessage(path));
        return fail("Could not lock " + lockPath + ": " + errnoText(errno));
    }

    bool fresh = !exists(path);
    std::string reason;
    Outcome outcome = store->connect(vfs, &reason);
    if (outcome == Outcome::Damaged) {
        store->closeDb();
        std::string movedTo, moveError;
        if (!moveAside(path, &movedTo, &moveError)) return fail(moveError);
        Log::error("Saved keys at " + path + " were unreadable (" + reason + "); moved aside to " +
                   movedTo + ", starting with a fresh store");
        store->movedAsidePath_ = movedTo;
        fresh = true;
        outcome = store->connect(vfs, &reason);
    }
    switch (outcome) {
    case Outcome::Ok: break;
    case Outcome::Busy: return fail(busyMessage(path));
    case Outcome::Refused: return fail(reason);
    case Outcome::Damaged:
    case Outcome::Failed: return fail("Could not open saved keys at " + path + ": " + reason);
    }
    if (fresh) syncDir(parentDir(path));
    return store;
}

KeyStore::Outcome KeyStore::connect(const std::string& vfs, std::string* reason) {
    auto failure = [&](int rc) {
        *reason = describe(db_, rc, path_);
        if (isBusy(rc)) return Outcome::Busy;
        return isDamage(rc) ? Outcome::Damaged : Outcome::Failed;
    };
    // Reads one integer from a pragma; SQLITE_ROW is folded into SQLITE_DONE.
    auto pragmaInt = [&](const char* sql, int* out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            *out = sqlite3_column_int(stmt, 0);
            rc = SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
        return rc;
    };

    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             vfs.empty() ? nullptr : vfs.c_str());
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Until the file is known good, closing must not checkpoint: that would write into a
    // damaged file and delete its -wal before we can move them aside.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to read-only when it may not write; every save would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        *reason = "the file can only be opened read-only (check the rights on it and on its folder)";
        std::string dir = parentDir(path_);
        if (::access(dir.c_str(), W_OK) != 0) *reason += "; the folder " + dir + " is not writable";
        return Outcome::Failed;
    }

    // The version comes before any judgement of the contents: a newer game's file may hold
    // what this one cannot read, and it must not be written to or moved.
    int version = 0;
    rc = pragmaInt("PRAGMA user_version", &version);
    if (rc != SQLITE_DONE) return failure(rc);
    if (version > kFormatVersion) {
        *reason = "Saved keys at " + path_ + " were written by a newer version of the game (format " +
                  std::to_string(version) + "; this game reads up to " + std::to_string(kFormatVersion) +
                  "); left untouched";
        return Outcome::Refused;
    }

    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        std::string first = text ? text : "";
        if (first != "ok") {
            *reason = "integrity check: " + oneLine(first);
            sqlite3_finalize(check);
            return Outcome::Damaged;
        }
        rc = SQLITE_DONE;
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return failure(rc);

    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    rc = sqlite3_step(mode);
    std::string modeName;
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        modeName = text ? text : "";
        rc = SQLITE_DONE;
    }
    sqlite3_finalize(mode);
    if (rc != SQLITE_DONE) return failure(rc);
    // Without WAL (e.g. no shared memory on this filesystem) the rollback journal with
    // FULL sync is still durable per commit, only slower.
    if (modeName != "wal")
        Log::warning("Saved keys at " + path_ + " use journal mode '" + modeName + "' instead of WAL");

    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    // The table and the version stamp land together: a file is never marked as this
    // format without the table in it.
    const std::string setup = "BEGIN IMMEDIATE;"
                              "CREATE TABLE IF NOT EXISTS keystore("
                              " key TEXT PRIMARY KEY NOT NULL,"
                              " value INTEGER NOT NULL) WITHOUT ROWID;" +
                              (version < kFormatVersion
                                   ? "PRAGMA user_version=" + std::to_string(kFormatVersion) + ";"
                                   : std::string()) +
                              "COMMIT;";
    rc = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Outcome outcome = failure(rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return outcome;
    }

    rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO keystore(key, value) VALUES(?1, ?2)", -1,
                            SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return failure(rc);

    sqlite3_stmt* load = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM keystore", -1, &load, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(load, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(load, 0)));
        sqlite3_int64 value = sqlite3_column_int64(load, 1);
        // Only an outside edit can put these here; skip rather than read a wrapped value.
        if (sqlite3_column_type(load, 1) != SQLITE_INTEGER || value < INT_MIN || value > INT_MAX) {
            Log::warning("Saved key '" + key + "' in " + path_ + " is not a 32-bit integer; ignored");
            continue;
        }
        values_[std::move(key)] = static_cast<int>(value);
    }
    sqlite3_finalize(load);
    if (rc != SQLITE_DONE) return failure(rc);

    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Outcome::Ok;
}

int KeyStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool KeyStore::hasKey(const std::string& key) const { return values_.find(key) != values_.end(); }

bool KeyStore::setInt(const std::string& key, int value) { return setMany({{key, value}}); }

bool KeyStore::setMany(const std::vector<std::pair<std::string, int>>& values) {
    // The last value given for a key wins, as if set one after the other.
    std::map<std::string, int, std::less<>> wanted;
    for (const auto& [key, value] : values) wanted[key] = value;
    // What is already unsaved goes in the same transaction, so it is retried with every write.
    std::map<std::string, int, std::less<>> batch = unsaved_;
    for (const auto& [key, value] : wanted) {
        auto it = values_.find(key);
        bool durable = it != values_.end() && it->second == value && !unsaved_.count(key);
        if (!durable) batch[key] = value;
    }
    // Reads follow what the game set, saved or not, so a running match stays consistent.
    for (const auto& [key, value] : wanted) values_[key] = value;
    if (batch.empty()) return true;
    // Once saving fails, later writes do not wait on an outside lock either.
    if (writeBatch(batch, unsaved_.empty())) {
        if (!unsaved_.empty()) Log::info("Saved keys at " + path_ + " written again after an earlier failure");
        unsaved_.clear();
        lastWriteError_.clear();
        lastWriteCode_ = 0;
        return true;
    }
    unsaved_ = std::move(batch);
    return false;
}

bool KeyStore::retryUnsaved() {
    if (unsaved_.empty()) return true;
    // Called from the frame loop: an outside lock must not stall it, the next try comes soon.
    if (!writeBatch(unsaved_, false)) return false;
    unsaved_.clear();
    lastWriteError_.clear();
    lastWriteCode_ = 0;
    Log::info("Saved keys at " + path_ + " written again after an earlier failure");
    return true;
}

bool KeyStore::writeBatch(const std::map<std::string, int, std::less<>>& batch, bool waitForLock) {
    if (!db_) return true;
    sqlite3_busy_timeout(db_, waitForLock ? kBusyTimeoutMs : 0);
    const std::string what = batch.size() == 1 ? "key '" + batch.begin()->first + "'"
                                               : std::to_string(batch.size()) + " keys";
    auto fail = [&](int rc) {
        std::string reason = describe(db_, rc, path_);
        // A failed statement or COMMIT may already have ended the transaction.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        std::string text = "Could not save " + what + " to " + path_ + ": " + reason;
        // One line when saving starts failing or fails for another reason, not one per retry.
        if (lastWriteError_.empty() || rc != lastWriteCode_)
            Log::error(text + "; keeping the values in memory and trying again");
        lastWriteError_ = text;
        lastWriteCode_ = rc;
        return false;
    };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    for (const auto& [key, value] : batch) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, value);
        rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (rc != SQLITE_DONE) return fail(rc);
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return true;
}

void KeyStore::flush() {
    if (!db_) return;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && !isBusy(rc))
        Log::warning("Could not checkpoint saved keys at " + path_ + ": " + sqlite3_errmsg(db_));
}

std::map<std::string, int> KeyStore::all() const { return {values_.begin(), values_.end()}; }

} // namespace engine
