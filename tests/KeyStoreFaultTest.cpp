// The saved keys under failing disks, locks, rights and formats: an intact save is never
// moved aside or changed, the error says which file and why, and a failed write is kept
// and saved once the cause is gone.
#include "engine/core/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/KeyStore.h"
#include "engine/store/Prefs.h"
#include "support/FaultyVfs.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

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
using Op = FaultyVfs::Op;
using support::LogCapture;
using support::TempDir;

namespace {

// A small tmpfs on a fresh folder; mounted() is false where the test may not mount.
struct SmallTmpfs {
    // Members are destroyed after the destructor body has run, so the unmount in ~SmallTmpfs comes
    // before TempDir's own cleanup of the folder.
    TempDir dir;
    std::string error;
    bool isMounted = false;
    // A failed mount doesn't throw. It leaves isMounted false and the reason in error, taken from
    // errno at once before another call can overwrite it. Callers must check isMounted first,
    // because otherwise dir is an ordinary folder on the real disk and fillUp would write there.
    explicit SmallTmpfs(const char* size = "size=256k") {
        if (::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, size) == 0)
            isMounted = true;
        else
            error = std::strerror(errno);
    }
    // MS_REMOUNT changes the flags of the mount that is already there, so the files in it stay.
    // The kernel refuses the switch with EBUSY while a file on it is open for writing, so stores
    // on it must be closed before the call.
    bool remountReadOnly() {
        return ::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open, so a test
    // that ends early can still unmount.
    ~SmallTmpfs() {
        if (isMounted) ::umount2(dir.path.c_str(), MNT_DETACH);
    }
};

// A file that is missing or can't be opened reads as an empty string, with no error. The tests
// lean on this when they compare the bytes of a store that doesn't exist yet.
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
        // Keyed by the bare file name. The map sorts the entries, so two snapshots can be compared
        // although directory_iterator promises no order.
        std::string name = entry.path().filename().string();
        out[name] = entry.is_directory() ? "<dir>" : readFile(entry.path().string());
    }
    return out;
}

// Looks for ".damaged-" anywhere in the name and not just at the end, so a companion that was
// moved along, with "-wal" after the time stamp, is found too.
std::vector<std::string> damagedFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// The table as another program sees it, without our store's lock or cache.
std::map<std::string, int> readRaw(const std::string& path) {
    std::map<std::string, int> out;
    sqlite3* db = nullptr;
    // The null last argument asks for SQLite's default VFS, whereas tests that want faults pass
    // FaultyVfs::kName to KeyStore::open. If the open or the query fails the result is an empty
    // map, which can't be mistaken for kSaved.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM keystore", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = sqlite3_column_int(stmt, 1);
        sqlite3_finalize(stmt);
    }
    // SQLite hands back a handle even when sqlite3_open_v2 fails, so the close belongs outside the
    // if.
    sqlite3_close(db);
    return out;
}

int rawUserVersion(const std::string& path) {
    sqlite3* db = nullptr;
    // -1 means the version couldn't be read. That has to differ from 0, which is what SQLite
    // reports for a database that was never stamped.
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

// An ASSERT ends only the function it stands in. After a failure here the test is marked failed,
// but the caller goes on with its next line.
void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The baseline that makeStore and makeLegacyStore both write. Tests compare the disk with it to
// show that a failed open or write changed nothing, so a change here must also be made in the SQL
// of makeLegacyStore.
const std::map<std::string, int> kSaved = {{"Coins", 350}, {"Level", 4}, {"SelectedBus", 2}};

// A closed, intact store holding kSaved.
void makeStore(const std::string& path) {
    std::string error;
    auto store = KeyStore::open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    // The store is a local, so it closes on return. Callers can then read its bytes, change its
    // rights or open it again without meeting the busy error that a second open gets while the
    // first is held.
    ASSERT_TRUE(store->setMany({kSaved.begin(), kSaved.end()}));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Opens the store in a child running as uid; returns the error, or "opened".
std::string openAs(uid_t uid, const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        // The group has to go first: once setuid has given up root, the process may no longer
        // change its group. Exit code 2 tells the parent that the rights could not be dropped.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        std::string error;
        auto store = KeyStore::open(path, &error);
        // A successful open overwrites the message with "opened", so a caller that expects the
        // "Could not open" prefix fails with a clear text.
        if (store) error = "opened";
        ssize_t n = ::write(fds[1], error.data(), error.size());
        ::_exit(n == static_cast<ssize_t>(error.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    // Reads until end of file, which comes only when no process holds the write end any more. That
    // is why the parent closes its own copy of fds[1] before this loop; with it open, the last
    // read would wait for ever.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The number shown is the raw wait status and not the exit code. On Linux the code sits in the
    // second byte, so exit code 2 appears as 512 and 3, for a message not written in full, as 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed, status " + std::to_string(status);
    return out;
}

} // namespace


namespace {
// What lies at the path before the open under test: a closed store from makeStore, nothing at all,
// or the table from makeLegacyStore.
enum class Start { Intact, Fresh, Legacy };
// Refused and Busy both mean a null store and untouched files, but differ in the message: "Could
// not open" with a reason, or busyMessage. MovedAside means the open succeeds with a new store and
// the old bytes live on under another name.
enum class Expect { Refused, Busy, MovedAside };

// A store from an older build: the same table, no format version.
void makeLegacyStore(const std::string& path) {
    // The rows must equal kSaved, because the tests check what open reads from this file against
    // it. Nothing here sets user_version, so it stays at SQLite's default of 0, the state the
    // version test asserts before it opens the file.
    rawExec(path, "CREATE TABLE keystore(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
                  "INSERT INTO keystore VALUES('Coins', 350), ('Level', 4), ('SelectedBus', 2);");
}

std::string faultName(Op op, int code) {
    // sqlite3_errstr looks only at the primary code in the low byte. SQLITE_IOERR_READ is 266, or
    // 10 + 256, so it is shown as "266 (disk I/O error)", and the number is what tells the I/O
    // errors apart in a trace.
    return std::string(FaultyVfs::opName(op)) + " fails with " + std::to_string(code) + " (" + sqlite3_errstr(code) + ")";
}
} // namespace

// Each row builds a store, arms one fault, opens through the faulty VFS and checks the verdict. A
// refused open must leave the bytes alone, and the same path must open normally once the fault is
// gone.
TEST(KeyStoreFaultTest, AnErrorOpeningIsNotDamage) {
    FaultyVfs::install();
    struct Row {
        Op op;
        int code;
        // SQLITE_OPEN_* bits that name the kind of file the fault is meant for, such as the main
        // database or the -wal. Rows that don't single out a kind pass 0.
        int fileTypes;
        // The main-file read error is listed both with and without this, and both must be refused,
        // so open may not take even a passing read error for damage.
        bool sticky;
        Start start;
        Expect expect;
        const char* reason; // part of the message
    };
    // A fault proves something only if the open reaches that operation. Write and sync faults are
    // therefore paired with Fresh and Legacy, where open has to create the table or stamp the
    // version. The two MovedAside rows are not sticky, since the replacement store is created
    // through the same VFS and must be able to succeed. The reasons are parts of SQLite's text for
    // the primary code, and are empty where no text is checked.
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
        const std::string path = DataDir::storePath(dir.dir());
        if (row.start == Start::Intact) makeStore(path);
        if (row.start == Start::Legacy) makeLegacyStore(path);
        // For Fresh there is no file, so this is empty. The comparison after the refusal then
        // means that the main file is still missing or has no bytes.
        const std::string before = readFile(path);

        std::string error;
        {
            FaultyVfs::Fault fault;
            fault.op = row.op;
            fault.code = row.code;
            fault.fileTypes = row.fileTypes;
            fault.sticky = row.sticky;
            // The fault lasts until the end of this block. The store is declared after it and so
            // is destroyed first, which means even its closing happens with the fault armed.
            FaultyVfs::Armed armed(fault);
            auto store = KeyStore::open(path, &error, FaultyVfs::kName);
            // Separates a fault that was never reached from a store that ignored one. Without it,
            // a row that no longer matches what open does would be blamed on the store.
            EXPECT_GT(FaultyVfs::fault().failed, 0) << "the fault never happened";
            if (row.expect == Expect::MovedAside) {
                ASSERT_NE(store, nullptr) << error;
                EXPECT_TRUE(store->recoveredFromDamage());
                // Compared with == inside EXPECT_TRUE so that a mismatch doesn't print two whole
                // binary files into the test log.
                EXPECT_TRUE(readFile(store->movedAsidePath()) == before) << "bytes changed";
                // The remaining checks are for refusals: they want no damaged files and the old
                // bytes still at path, and neither holds after a move.
                continue;
            }
            EXPECT_EQ(store, nullptr);
        }
        if (row.expect == Expect::Busy) {
            EXPECT_EQ(error, KeyStore::busyMessage(path));
        } else {
            // rfind with position 0 can match only at the very start, so a result of 0 means
            // "starts with". The same idiom is used for the other prefix checks.
            EXPECT_EQ(error.rfind("Could not open saved keys at " + path + ": ", 0), 0u) << error;
            EXPECT_TRUE(contains(error, row.reason)) << error;
        }
        EXPECT_TRUE(damagedFilesIn(dir.dir()).empty());
        EXPECT_TRUE(readFile(path) == before) << "bytes changed";

        // Nothing was lost: with the fault gone the same files open with the same keys.
        auto again = KeyStore::open(path, &error, FaultyVfs::kName);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_FALSE(again->recoveredFromDamage());
        // A Fresh row had nothing to keep, so an empty store is right. It also shows that a
        // creation cut short leaves nothing that blocks the next open or passes for damage.
        const std::map<std::string, int> expected = row.start == Start::Fresh ? std::map<std::string, int>() : kSaved;
        EXPECT_EQ(again->all(), expected);
    }
}

// A value that can't be written stays in memory and counts as unsaved, and later writes join it.
// The test piles up failures under one fault, checks memory and disk separately, then lifts the
// fault and expects a single retry to save the lot.
TEST(KeyStoreFaultTest, AFailedWriteIsKeptReportedOnceAndSavedOnRetry) {
    FaultyVfs::install();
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
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        std::string error;
        // Opened through the faulty VFS before anything is armed. The open succeeds, and a fault
        // armed later still reaches the files this store uses.
        auto store = KeyStore::open(path, &error, FaultyVfs::kName);
        ASSERT_NE(store, nullptr) << error;
        const std::string mainBefore = readFile(path);

        // Starts after the open, so only lines logged from here on are counted.
        LogCapture log;
        {
            FaultyVfs::Fault fault;
            fault.op = row.op;
            fault.code = row.code;
            // Has to outlast several tries: the setInt, three retries and the setMany in this
            // block must all fail.
            fault.sticky = true;
            FaultyVfs::Armed armed(fault);
            EXPECT_FALSE(store->setInt("Coins", 999));
            EXPECT_GT(FaultyVfs::fault().failed, 0) << "the fault never happened";
            // The game reads what it set, so the running match stays consistent.
            EXPECT_EQ(store->getInt("Coins"), 999);
            // all() has to agree with getInt about the unsaved value; a list read back from disk
            // would still give 350.
            EXPECT_EQ(store->all().at("Coins"), 999);
            EXPECT_TRUE(store->hasUnsaved());
            const std::string& reported = store->lastWriteError();
            EXPECT_EQ(reported.rfind("Could not save key 'Coins' to " + path + ": ", 0), 0u) << reported;
            EXPECT_TRUE(contains(reported, row.reason)) << reported;
            for (int i = 0; i < 3; ++i) EXPECT_FALSE(store->retryUnsaved());
            // A batch set while an older write is still waiting. It is refused by the disk as
            // well, but must be kept next to Coins and not replace it. SelectedBus goes to 0 to
            // show that a zero counts as a value to save.
            EXPECT_FALSE(store->setMany({{"Level", 5}, {"SelectedBus", 0}}));
            EXPECT_EQ(store->getInt("Level"), 5);
            // Not a partial write: the disk still has the old values.
            EXPECT_EQ(readRaw(path), kSaved);
        }
        // Five calls have failed by now, one setInt, three retries and one setMany, and together
        // they may log one error.
        EXPECT_EQ(log.errors().size(), 1u) << "one line when saving starts failing, not one per try";
        EXPECT_TRUE(readFile(path) == mainBefore) << "bytes changed";
        EXPECT_TRUE(damagedFilesIn(dir.dir()).empty());

        // One call has to save what two separate calls left behind: Coins 999 from setInt, and
        // Level 5 and SelectedBus 0 from setMany.
        EXPECT_TRUE(store->retryUnsaved());
        EXPECT_FALSE(store->hasUnsaved());
        EXPECT_TRUE(store->lastWriteError().empty());
        const std::map<std::string, int> now = {{"Coins", 999}, {"Level", 5}, {"SelectedBus", 0}};
        EXPECT_EQ(readRaw(path), now);
        // The store has to be closed before the path is opened again, because a second open while
        // it is held is refused as busy. The reopened store can then only know what reached the
        // disk.
        store.reset();
        auto reopened = KeyStore::open(path, &error);
        ASSERT_NE(reopened, nullptr) << error;
        EXPECT_EQ(reopened->all(), now);
    }
}

namespace {
// Fills the filesystem holding dir until a write fails for lack of space.
bool fillUp(const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    std::string block(4096, 'x');
    // Each block is flushed, so the stream fails at the write that finds no room and not at some
    // later one. On the 256k tmpfs that is after at most 64 blocks of 4096 bytes. The limit of
    // 100000 blocks, about 410 MB, ends the loop on a disk that is larger than expected.
    for (int i = 0; i < 100000 && out; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size())) .flush();
    // A failed stream ignores further writes, so its state is cleared before single bytes are
    // tried. They use up what is left when less than a whole block fits, and 8192 of them are two
    // blocks' worth.
    out.clear();
    for (int i = 0; i < 8192 && out; ++i) out.put('x').flush();
    // True only if the last byte was refused, meaning the disk really is full. False means that
    // both loops ran out first, and the caller's ASSERT_TRUE stops the test.
    return !out;
}
} // namespace

TEST(KeyStoreFaultTest, FullDiskLeavesTheStoreAndSavesOnceThereIsRoom) {
    SmallTmpfs disk;
    if (!disk.isMounted) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error << "); needs root";
    const std::string path = DataDir::storePath(disk.dir.dir());
    // Lies on the same tmpfs as the store, so writing it takes the store's room and deleting it
    // gives the room back.
    const std::string filler = disk.dir.dir() + "/filler";
    makeStore(path);
    const std::string before = readFile(path);

    // Opening on a full disk: refused, every file as it was.
    ASSERT_TRUE(fillUp(filler));
    std::string error;
    EXPECT_EQ(KeyStore::open(path, &error), nullptr);
    EXPECT_EQ(error.rfind("Could not open saved keys at " + path + ": ", 0), 0u) << error;
    // Two texts are accepted because the lack of space may be met by a system call, which gives
    // the errno text, or inside SQLite, which gives its own.
    EXPECT_TRUE(contains(error, "No space left on device") || contains(error, "disk is full")) << error;
    EXPECT_TRUE(damagedFilesIn(disk.dir.dir()).empty());
    EXPECT_TRUE(readFile(path) == before) << "bytes changed";
    fs::remove(filler);

    // Filling up while the game runs: the write fails, is reported once and kept.
    auto store = KeyStore::open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(fillUp(filler));
    LogCapture log;
    std::vector<std::pair<std::string, int>> many;
    // A large batch has to ask for new space. One small write might still fit in room the store's
    // files already own and succeed on a full disk.
    for (int i = 0; i < 200; ++i) many.emplace_back("UnlockCarIndex" + std::to_string(i), 1);
    EXPECT_FALSE(store->setMany(many));
    EXPECT_FALSE(store->setInt("Coins", 1000));
    EXPECT_FALSE(store->retryUnsaved());
    EXPECT_TRUE(store->hasUnsaved());
    EXPECT_EQ(store->getInt("Coins"), 1000);
    EXPECT_TRUE(contains(store->lastWriteError(), path)) << store->lastWriteError();
    EXPECT_TRUE(contains(store->lastWriteError(), "full")) << store->lastWriteError();
    EXPECT_EQ(log.errors().size(), 1u);
    // None of the 200 new keys may show up here, and Coins must still be 350, although the store
    // already answers 1000.
    EXPECT_EQ(readRaw(path), kSaved);

    fs::remove(filler);
    EXPECT_TRUE(store->retryUnsaved()) << store->lastWriteError();
    EXPECT_FALSE(store->hasUnsaved());
    store.reset();
    auto reopened = KeyStore::open(path, &error);
    ASSERT_NE(reopened, nullptr) << error;
    EXPECT_FALSE(reopened->recoveredFromDamage());
    EXPECT_EQ(reopened->getInt("Coins"), 1000);
    EXPECT_EQ(reopened->getInt("UnlockCarIndex199"), 1);
    // Level was in no failed write, so its old value must come through the failed batch and the
    // retry unchanged.
    EXPECT_EQ(reopened->getInt("Level"), 4);
}

// The names tried are the side files SQLite keeps next to a database. A folder under such a name
// is trouble around the store, not in it, so the error must name that path and the store must stay
// where it is.
TEST(KeyStoreFaultTest, ACompanionThatIsAFolderIsReportedNotMovedAside) {
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(companion);
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        const std::string before = readFile(path);
        // create_directory throws if a regular file already has the name, so this also relies on
        // makeStore having closed the store and left no -wal or -shm behind.
        fs::create_directory(path + companion);

        std::string error;
        auto store = KeyStore::open(path, &error);
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(error.rfind("Could not open saved keys at " + path + ": ", 0), 0u) << error;
        EXPECT_TRUE(contains(error, path + companion + " is not a regular file")) << error;
        EXPECT_TRUE(damagedFilesIn(dir.dir()).empty());
        EXPECT_TRUE(readFile(path) == before) << "bytes changed";
        // The obstacle itself must be left in place too, neither deleted nor renamed out of the
        // way.
        EXPECT_TRUE(fs::is_directory(path + companion));

        // fs::remove deletes a folder only when it is empty, so this would throw if the refused
        // open had put something inside.
        fs::remove(path + companion);
        auto again = KeyStore::open(path, &error);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_EQ(again->all(), kSaved);
    }
}

// Three ways to lose write access are tried: a VFS that opens read-only, file or folder rights,
// and a read-only mount. A store that opened anyway could be read but would fail on every save, so
// the refusal has to come at open.
TEST(KeyStoreFaultTest, AStoreThatCanOnlyBeReadIsRefusedAtOpen) {
    FaultyVfs::install();
    {
        SCOPED_TRACE("file opens read-only");
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        const std::string before = readFile(path);
        std::string error;
        {
            FaultyVfs::Fault fault;
            // No operation or error code is set, only this flag. The open has to notice the
            // missing write access itself, without an error to go by.
            fault.readOnly = true;
            FaultyVfs::Armed armed(fault);
            EXPECT_EQ(KeyStore::open(path, &error, FaultyVfs::kName), nullptr);
        }
        // Compared in full, unlike most open errors here, since this reason contains no system or
        // SQLite text that could vary.
        EXPECT_EQ(error, "Could not open saved keys at " + path +
                             ": the file can only be opened read-only (check the rights on it and on its folder)");
        EXPECT_TRUE(readFile(path) == before) << "bytes changed";
        EXPECT_TRUE(damagedFilesIn(dir.dir()).empty());
    }

    // Rights do not bind root, so as root the open runs in a child that is "nobody".
    const bool root = ::geteuid() == 0;
    // The usual Linux id of "nobody". openAs uses the number for both the user and the group,
    // which is why the chown calls below pass it twice.
    const uid_t nobody = 65534;
    // The folder case leaves the file itself writable. It still has to be refused, because SQLite
    // creates its -wal, -shm and -journal files in that folder.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder 0555" : "file 0444");
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        const std::string before = readFile(path);
        if (root) {
            // The child must own the folder and the files, so that the mode set below is the only
            // thing in its way. With root as the owner, the open could fail for lack of any access
            // and prove nothing about read-only rights.
            ASSERT_EQ(::chown(dir.path.c_str(), nobody, nobody), 0);
            for (auto& entry : fs::directory_iterator(dir.dir()))
                ASSERT_EQ(::chown(entry.path().c_str(), nobody, nobody), 0);
        }
        ::chmod(folder ? dir.path.c_str() : path.c_str(), folder ? 0555 : 0444);
        std::string error;
        if (root) {
            // If the child can't be started, can't drop its rights or opens the store after all,
            // openAs returns a text without the expected prefix, and the next check fails and
            // prints it.
            error = openAs(nobody, path);
        } else {
            EXPECT_EQ(KeyStore::open(path, &error), nullptr);
        }
        EXPECT_EQ(error.rfind("Could not open saved keys at " + path + ": ", 0), 0u) << error;
        if (folder) {
            EXPECT_TRUE(contains(error, "the folder " + dir.dir() + " is not writable")) << error;
        } else {
            EXPECT_TRUE(contains(error, "can only be opened read-only")) << error;
        }
        EXPECT_TRUE(readFile(path) == before) << "bytes changed";
        EXPECT_TRUE(damagedFilesIn(dir.dir()).empty());
    }
    // The last case has to mount a filesystem, which takes root. Other users end here with the
    // cases above counted as passed.
    if (!root) return;

    SCOPED_TRACE("read-only filesystem");
    SmallTmpfs disk;
    // Skipping marks the whole test as skipped, although the cases above have already run and
    // their failures still count.
    if (!disk.isMounted) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error << ")";
    const std::string path = DataDir::storePath(disk.dir.dir());
    makeStore(path);
    const std::string before = readFile(path);
    // Possible only because makeStore has closed its files: a file open for writing would make the
    // remount fail.
    ASSERT_TRUE(disk.remountReadOnly()) << std::strerror(errno);
    std::string error;
    EXPECT_EQ(KeyStore::open(path, &error), nullptr);
    EXPECT_TRUE(contains(error, path)) << error;
    EXPECT_TRUE(contains(error, "Read-only file system") || contains(error, "read-only")) << error;
    EXPECT_TRUE(readFile(path) == before) << "bytes changed";
    EXPECT_TRUE(damagedFilesIn(disk.dir.dir()).empty());
}

TEST(KeyStoreFaultTest, ALockHeldByAnotherProgramFailsTheWriteUntilReleased) {
    TempDir dir;
    const std::string path = DataDir::storePath(dir.dir());
    makeStore(path);
    std::string error;
    auto store = KeyStore::open(path, &error);
    ASSERT_NE(store, nullptr) << error;

    // Another process (as the sqlite3 shell would) holds a write transaction.
    int ready[2], done[2];
    // ready carries one byte from the child once it holds the lock, and done carries one byte back
    // when it may let go. With these two the order is fixed without any sleeping.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child inherits a copy of the parent's open store but must not use it, since SQLite
    // connections may not be carried across a fork. It opens its own connection and leaves through
    // _exit, so the copy's destructor never runs here.
    if (pid == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(3);
        // BEGIN IMMEDIATE takes the write lock at once, not at the first change. The inserted row
        // is never committed; it is rolled back when the parent gives the word.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO keystore VALUES('Outside', 1);", nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            ::_exit(4);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(5);
        if (::read(done[0], &c, 1) != 1) ::_exit(6);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    char c = 0;
    // Waits until the lock is held. Without this the setInt below could run before the child's
    // transaction and succeed.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    LogCapture log;
    EXPECT_FALSE(store->setInt("Coins", 450));
    EXPECT_TRUE(contains(store->lastWriteError(), "database is locked")) << store->lastWriteError();
    EXPECT_FALSE(store->retryUnsaved());
    EXPECT_EQ(store->getInt("Coins"), 450);
    EXPECT_EQ(log.errors().size(), 1u);

    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    // Waiting for the child's exit, and not just sending the byte, makes sure the rollback is done
    // and the lock is gone before the retry.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);

    EXPECT_TRUE(store->retryUnsaved()) << store->lastWriteError();
    EXPECT_EQ(readRaw(path).at("Coins"), 450);
}

// A file without a version is taken over and stamped, while one with a higher version is refused
// before anything in it is changed. The second half tries three newer files, two of which could be
// mistaken for damage or for an older store.
TEST(KeyStoreFaultTest, FormatVersionIsStampedAndANewerFileIsRefusedUntouched) {
    {
        SCOPED_TRACE("new store");
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        EXPECT_EQ(rawUserVersion(path), KeyStore::kFormatVersion);
    }
    {
        SCOPED_TRACE("store from a build without a version");
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeLegacyStore(path);
        ASSERT_EQ(rawUserVersion(path), 0);
        std::string error;
        {
            auto store = KeyStore::open(path, &error);
            ASSERT_NE(store, nullptr) << error;
            EXPECT_FALSE(store->recoveredFromDamage());
            EXPECT_EQ(store->all(), kSaved);
        }
        // Read after the block above has closed the store, so the stamp is known to be in the file
        // and not just in the open connection.
        EXPECT_EQ(rawUserVersion(path), KeyStore::kFormatVersion);
    }
    // Plain has the stamp in the main file. Unparseable adds a table definition that SQLite
    // rejects. InItsWal has the stamp only in the -wal, so a look at the main file's header alone
    // would miss it.
    enum class Newer { Plain, Unparseable, InItsWal };
    for (Newer kind : {Newer::Plain, Newer::Unparseable, Newer::InItsWal}) {
        SCOPED_TRACE(kind == Newer::Plain         ? "newer store"
                     : kind == Newer::Unparseable ? "newer store this game cannot even parse"
                                                  : "newer store with its last changes still in the -wal");
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        const int newer = KeyStore::kFormatVersion + 1;
        const std::string stamp = "PRAGMA user_version=" + std::to_string(newer) + ";";
        if (kind == Newer::InItsWal) {
            // The newer game was killed before a checkpoint: its -wal holds the stamp.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            // The last connection to close normally copies the -wal into the main file and deletes
            // it. This setting, with wal_autocheckpoint=0 below, leaves the commit in the -wal
            // alone.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            ASSERT_EQ(sqlite3_exec(db, ("PRAGMA wal_autocheckpoint=0;" + stamp +
                                        "INSERT OR REPLACE INTO keystore VALUES('Coins', 7);").c_str(),
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
            // Proves the setup: with an empty or missing -wal this case would be no different from
            // the plain one.
            ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        } else {
            // Leaving WAL mode puts the stamp straight into the main file, so no -wal takes part
            // in these two cases.
            rawExec(path, "PRAGMA journal_mode=DELETE;" + stamp);
        }
        // Comes after the stamp, because once this row is in, a new connection fails as soon as it
        // loads the schema. SQLite then reports a malformed schema, which looks like damage, so
        // the open has to settle the version before it judges the rest.
        if (kind == Newer::Unparseable)
            rawExec(path, "PRAGMA writable_schema=ON;"
                          "INSERT INTO sqlite_schema VALUES('table','later','later',0,'CREATE TABLE later(x) FUTURE');");
        // Taken after the setup has closed its connections. It includes the -wal where there is
        // one, whose bytes hold the newer game's last changes and must survive the refusal.
        const auto before = snapshot(dir.dir());

        std::string error;
        EXPECT_EQ(KeyStore::open(path, &error), nullptr);
        EXPECT_EQ(error, "Saved keys at " + path + " were written by a newer version of the game (format " +
                             std::to_string(newer) + "; this game reads up to " +
                             std::to_string(KeyStore::kFormatVersion) + "); left untouched");
        EXPECT_TRUE(readFile(path) == before.at("keys.sqlite")) << "bytes changed";
        EXPECT_TRUE(damagedFilesIn(dir.dir()).empty());
        // Walks over the files that exist now and compares those that were there before. A file
        // that has vanished isn't visited here, but a lost main file is caught by the byte
        // comparison above.
        for (auto& [name, bytes] : snapshot(dir.dir())) {
            // The -shm is SQLite's index of the -wal, rebuilt by every reader; new ones are empty.
            if (!before.count(name) || name == "keys.sqlite-shm") continue;
            EXPECT_TRUE(bytes == before.at(name)) << name << " changed";
        }
    }
}

// One fault is placed at different points of the same large commit. Wherever it strikes, the disk
// must keep the old three values, while the store answers with the whole batch and saves it at the
// next try.
TEST(KeyStoreFaultTest, SetManyIsAllOrNothingWhenTheCommitFails) {
    FaultyVfs::install();
    struct Row {
        const char* name;
        Op op;
        int code;
        // Which matching call fails, counted from 1. With 3, two page writes of the batch succeed
        // first, so a half-written commit is really there to be ignored.
        int nth;
    };
    // A batch of 300 keys spans several pages, so the nth write lands mid-batch.
    const std::vector<Row> rows = {
        {"first page write", Op::Write, SQLITE_IOERR_WRITE, 1},
        {"a page in the middle", Op::Write, SQLITE_FULL, 3},
        {"the sync that commits", Op::Sync, SQLITE_IOERR_FSYNC, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = DataDir::storePath(dir.dir());
        makeStore(path);
        std::string error;
        auto store = KeyStore::open(path, &error, FaultyVfs::kName);
        ASSERT_NE(store, nullptr) << error;

        // Coins and Level replace saved values and the 300 UnlockGun keys are new, so both updates
        // and inserts are at stake in one commit.
        std::vector<std::pair<std::string, int>> batch = {{"Coins", 450}, {"Level", 5}};
        for (int i = 0; i < 300; ++i) batch.emplace_back("UnlockGun" + std::to_string(i), i);
        {
            FaultyVfs::Fault fault;
            fault.op = row.op;
            fault.code = row.code;
            fault.nth = row.nth;
            FaultyVfs::Armed armed(fault);
            EXPECT_FALSE(store->setMany(batch));
            // Exactly one failure: the nth call was reached, and the fault did not strike again.
            EXPECT_EQ(FaultyVfs::fault().failed, 1);
        }
        // None of it reached the disk, all of it is still what the game reads.
        EXPECT_EQ(readRaw(path), kSaved);
        EXPECT_EQ(store->getInt("Coins"), 450);
        EXPECT_EQ(store->getInt("UnlockGun299"), 299);

        EXPECT_TRUE(store->retryUnsaved());
        store.reset();
        auto raw = readRaw(path);
        // 303 rows: Coins and Level were overwritten, SelectedBus was left alone, and 300 keys
        // were added.
        EXPECT_EQ(raw.size(), kSaved.size() + 300);
        EXPECT_EQ(raw["Coins"], 450);
        EXPECT_EQ(raw["UnlockGun299"], 299);
    }
}

TEST(KeyStoreFaultTest, SetManyWithAKeyTwiceKeepsTheLastValueOnDiskToo) {
    TempDir dir;
    const std::string path = DataDir::storePath(dir.dir());
    makeStore(path);
    std::string error;
    auto store = KeyStore::open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    // Coins is 350 on disk; the batch passes through another value and back.
    EXPECT_TRUE(store->setMany({{"Coins", 999}, {"Coins", 350}, {"Level", 6}, {"Level", 7}}));
    EXPECT_EQ(store->getInt("Coins"), 350);
    EXPECT_EQ(store->getInt("Level"), 7);
    // The last value, 350, equals what was saved before the batch. Code that skips a pair because
    // it matches the old value would drop the 350 and leave 999 on disk, so the disk has to be
    // checked as well as getInt.
    EXPECT_EQ(readRaw(path).at("Coins"), 350);
    EXPECT_EQ(readRaw(path).at("Level"), 7);
}

TEST(KeyStoreFaultTest, PrefsPassesFailuresThrough) {
    FaultyVfs::install();
    TempDir dir;
    const std::string path = DataDir::storePath(dir.dir());
    std::string error;
    auto store = KeyStore::open(path, &error, FaultyVfs::kName);
    ASSERT_NE(store, nullptr) << error;
    // Prefs gets a plain pointer and the test keeps ownership, so the store has to live on while
    // Prefs uses it.
    Prefs::use(store.get());
    {
        FaultyVfs::Fault fault;
        fault.op = Op::Write;
        fault.code = SQLITE_FULL;
        fault.sticky = true;
        FaultyVfs::Armed armed(fault);
        EXPECT_FALSE(Prefs::setInt("Coins", 5));
        EXPECT_FALSE(Prefs::setMany({{"Level", 2}}));
        // Everything goes through Prefs here, to show that it hands on the store's results, its
        // error text and its unsaved state and does not report success by itself.
        EXPECT_TRUE(Prefs::hasUnsaved());
        EXPECT_FALSE(Prefs::retryUnsaved());
        EXPECT_TRUE(contains(Prefs::lastWriteError(), "disk is full")) << Prefs::lastWriteError();
        EXPECT_EQ(Prefs::getInt("Coins"), 5);
    }
    EXPECT_TRUE(Prefs::retryUnsaved());
    EXPECT_FALSE(Prefs::hasUnsaved());
    EXPECT_TRUE(Prefs::lastWriteError().empty());
    // Prefs is shared by the whole process, so it is reset before the test ends. Otherwise later
    // tests would start with this test's store or values.
    Prefs::resetForTests();
    EXPECT_EQ(readRaw(path).at("Level"), 2);
}
