// The saved keys under failing disks, locks, rights and formats: an intact save is never
// moved aside or changed, the error says which file and why, and a failed write is kept
// and saved once the cause is gone.
#include "engine/core/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/KeyStore.h"
#include "engine/store/Prefs.h"
#include "support/FaultyVfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using engine::DataDir;
using engine::KeyStore;
using engine::Log;
using engine::LogLevel;
using engine::Prefs;
namespace fs = std::filesystem;
using faulty_vfs::Op;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/keystore-fault-XXXXXX";
        char* made = ::mkdtemp(tmpl);
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// A small tmpfs on a fresh folder; mounted() is false where the test may not mount.
struct SmallTmpfs {
    TempDir dir;
    std::string error;
    bool isMounted = false;
    explicit SmallTmpfs(const char* size = "size=256k") {
        if (::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, size) == 0)
            isMounted = true;
        else
            error = std::strerror(errno);
    }
    bool remountReadOnly() {
        return ::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~SmallTmpfs() {
        if (isMounted) ::umount2(dir.path.c_str(), MNT_DETACH);
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every entry in dir with its bytes (folders as "<dir>").
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        out[name] = entry.is_directory() ? "<dir>" : readFile(entry.path().string());
    }
    return out;
}

std::vector<std::string> damagedFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

struct LogCapture {
    std::vector<std::pair<LogLevel, std::string>> lines;
    int id;
    LogCapture() {
        id = Log::addSink([this](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~LogCapture() { Log::removeSink(id); }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (auto& [level, line] : lines)
            if (level == LogLevel::Error) out.push_back(line);
        return out;
    }
};

// The table as another program sees it, without our store's lock or cache.
std::map<std::string, int> readRaw(const std::string& path) {
    std::map<std::string, int> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM keystore", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = sqlite3_column_int(stmt, 1);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

int rawUserVersion(const std::string& path) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return version;
}

void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const std::map<std::string, int> kSaved = {{"Coins", 350}, {"Level", 4}, {"SelectedBus", 2}};

// A closed, intact store holding kSaved.
void makeStore(const std::string& path) {
    std::string error;
    auto store = KeyStore::open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->setMany({kSaved.begin(), kSaved.end()}));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace


namespace {
enum class Start { Intact, Fresh, Legacy };
enum class Expect { Refused, Busy, MovedAside };

// A store from an older build: the same table, no format version.
void makeLegacyStore(const std::string& path) {
    rawExec(path, "CREATE TABLE keystore(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
                  "INSERT INTO keystore VALUES('Coins', 350), ('Level', 4), ('SelectedBus', 2);");
}

std::string faultName(Op op, int code) {
    return std::string(faulty_vfs::opName(op)) + " fails with " + std::to_string(code) + " (" + sqlite3_errstr(code) + ")";
}
} // namespace

TEST(KeyStoreFaultTest, AnErrorOpeningIsNotDamage) {
    faulty_vfs::install();
    struct Row {
        Op op;
        int code;
        int fileTypes;
        bool sticky;
        Start start;
        Expect expect;
        const char* reason; // part of the message
    };
    const std::vector<Row> rows = {
        {Op::Open, SQLITE_CANTOPEN, SQLITE_OPEN_MAIN_DB, true, Start::Intact, Expect::Refused, "unable to open"},
        {Op::Open, SQLITE_CANTOPEN, SQLITE_OPEN_WAL, true, Start::Intact, Expect::Refused, "unable to open"},
        {Op::Open, SQLITE_IOERR, SQLITE_OPEN_WAL, true, Start::Intact, Expect::Refused, "disk I/O error"},
        {Op::Read, SQLITE_IOERR_READ, SQLITE_OPEN_MAIN_DB, true, Start::Intact, Expect::Refused, "disk I/O error"},
        {Op::Read, SQLITE_IOERR_READ, SQLITE_OPEN_MAIN_DB, false, Start::Intact, Expect::Refused, "disk I/O error"},
        {Op::ShmMap, SQLITE_IOERR_SHMSIZE, 0, true, Start::Intact, Expect::Refused, "disk I/O error"},
        {Op::ShmMap, SQLITE_FULL, 0, true, Start::Intact, Expect::Refused, "disk is full"},
        {Op::Lock, SQLITE_IOERR_LOCK, 0, true, Start::Intact, Expect::Refused, "disk I/O error"},
        {Op::ShmLock, SQLITE_READONLY, 0, true, Start::Intact, Expect::Refused, "readonly"},
        {Op::Lock, SQLITE_BUSY, 0, true, Start::Intact, Expect::Busy, ""},
        {Op::Write, SQLITE_FULL, 0, true, Start::Fresh, Expect::Refused, "disk is full"},
        {Op::Sync, SQLITE_IOERR_FSYNC, 0, true, Start::Fresh, Expect::Refused, "disk I/O error"},
        {Op::Write, SQLITE_IOERR_WRITE, 0, true, Start::Legacy, Expect::Refused, "disk I/O error"},
        {Op::Write, SQLITE_FULL, 0, true, Start::Legacy, Expect::Refused, "disk is full"},
        {Op::Sync, SQLITE_IOERR_FSYNC, 0, true, Start::Legacy, Expect::Refused, "disk I/O error"},
        // What the file itself holds is the only reason to move it aside.
        {Op::Read, SQLITE_CORRUPT, SQLITE_OPEN_MAIN_DB, false, Start::Intact, Expect::MovedAside, ""},
        {Op::Read, SQLITE_NOTADB, SQLITE_OPEN_MAIN_DB, false, Start::Intact, Expect::MovedAside, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(faultName(row.op, row.code) + (row.start == Start::Fresh    ? " on a new store"
                                                    : row.start == Start::Legacy ? " on an unversioned store"
                                                                                 : " on an intact store"));
        TempDir dir;
        const std::string path = DataDir::storePath(dir.path);
        if (row.start == Start::Intact) makeStore(path);
        if (row.start == Start::Legacy) makeLegacyStore(path);
        const std::string before = readFile(path);

        std::string error;
        {
            faulty_vfs::Fault fault;
            fault.op = row.op;
            fault.code = row.code;
            fault.fileTypes = row.fileTypes;
            fault.sticky = row.sticky;
            faulty_vfs::Armed armed(fault);
            auto store = KeyStore::open(path, &error, faulty_vfs::kName);
            EXPECT_GT(faulty_vfs::fault().failed, 0) << "the fault never happened";
            if (row.expect == Expect::MovedAside) {
                ASSERT_NE(store, nullptr) << error;
                EXPECT_TRUE(store->recoveredFromDamage());
                EXPECT_EQ(readFile(store->movedAsidePath()), before);
                continue;
            }
            EXPECT_EQ(store, nullptr);
        }
        if (row.expect == Expect::Busy) {
            EXPECT_EQ(error, KeyStore::busyMessage(path));
        } else {
            EXPECT_EQ(error.rfind("Could not open saved keys at " + path + ": ", 0), 0u) << error;
            EXPECT_TRUE(contains(error, row.reason)) << error;
        }
        EXPECT_TRUE(damagedFilesIn(dir.path).empty());
        EXPECT_EQ(readFile(path), before);

        // Nothing was lost: with the fault gone the same files open with the same keys.
        auto again = KeyStore::open(path, &error, faulty_vfs::kName);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_FALSE(again->recoveredFromDamage());
        const std::map<std::string, int> expected = row.start == Start::Fresh ? std::map<std::string, int>() : kSaved;
        EXPECT_EQ(again->all(), expected);
    }
}

TEST(KeyStoreFaultTest, AFailedWriteIsKeptReportedOnceAndSavedOnRetry) {
    faulty_vfs::install();
    struct Row {
        Op op;
        int code;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {Op::Write, SQLITE_IOERR_WRITE, "disk I/O error"},
        {Op::Write, SQLITE_FULL, "disk is full"},
        {Op::Write, SQLITE_READONLY, "readonly"},
        {Op::Sync, SQLITE_IOERR_FSYNC, "disk I/O error"},
        {Op::ShmLock, SQLITE_BUSY, "locked"},
        // Even an error that claims damage only fails the write; files move aside only at open.
        {Op::Write, SQLITE_CORRUPT, "malformed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(faultName(row.op, row.code));
        TempDir dir;
        const std::string path = DataDir::storePath(dir.path);
        makeStore(path);
        std::string error;
        auto store = KeyStore::open(path, &error, faulty_vfs::kName);
        ASSERT_NE(store, nullptr) << error;
        const std::string mainBefore = readFile(path);

        LogCapture log;
        {
            faulty_vfs::Fault fault;
            fault.op = row.op;
            fault.code = row.code;
            fault.sticky = true;
            faulty_vfs::Armed armed(fault);
            EXPECT_FALSE(store->setInt("Coins", 999));
            EXPECT_GT(faulty_vfs::fault().failed, 0) << "the fault never happened";
            // The game reads what it set, so the running match stays consistent.
            EXPECT_EQ(store->getInt("Coins"), 999);
            EXPECT_EQ(store->all().at("Coins"), 999);
            EXPECT_TRUE(store->hasUnsaved());
            const std::string& reported = store->lastWriteError();
            EXPECT_EQ(reported.rfind("Could not save key 'Coins' to " + path + ": ", 0), 0u) << reported;
            EXPECT_TRUE(contains(reported, row.reason)) << reported;
            for (int i = 0; i < 3; ++i) EXPECT_FALSE(store->retryUnsaved());
            EXPECT_FALSE(store->setMany({{"Level", 5}, {"SelectedBus", 0}}));
            EXPECT_EQ(store->getInt("Level"), 5);
            // Not a partial write: the disk still has the old values.
            EXPECT_EQ(readRaw(path), kSaved);
        }
        EXPECT_EQ(log.errors().size(), 1u) << "one line when saving starts failing, not one per try";
        EXPECT_EQ(readFile(path), mainBefore);
        EXPECT_TRUE(damagedFilesIn(dir.path).empty());

        EXPECT_TRUE(store->retryUnsaved());
        EXPECT_FALSE(store->hasUnsaved());
        EXPECT_TRUE(store->lastWriteError().empty());
        const std::map<std::string, int> now = {{"Coins", 999}, {"Level", 5}, {"SelectedBus", 0}};
        EXPECT_EQ(readRaw(path), now);
        store.reset();
        auto reopened = KeyStore::open(path, &error);
        ASSERT_NE(reopened, nullptr) << error;
        EXPECT_EQ(reopened->all(), now);
    }
}
