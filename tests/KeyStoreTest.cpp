/*
 * Runs KeyStore, Prefs and DataDir against real files in temporary folders: values across a
 * reopen, a process killed while saving, unreadable files, a store already in use, and the choice
 * and creation of the data folder. The store tests follow one pattern: bring a path into some
 * state, open it, then close it and open it again to see what really reached the disk. Closing
 * matters, because a second open of a held store is refused as busy. Prefs and the environment
 * variables are shared by the whole process, so tests that change them put them back.
 */
#include "engine/core/Log.h"
#include "engine/store/DataDir.h"
#include "engine/store/KeyStore.h"
#include "engine/store/Prefs.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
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

namespace {

using support::TempDir;

// A missing file gives an empty string and no error, so comparisons with it need an expected text
// that isn't empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole file. The stream closes on return, so the bytes are there for the next open
// to find.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> damagedFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

using support::LogCapture;

// Uses EXPECT because gtest's ASSERT needs a function that returns void. A failed open therefore
// returns null, and callers that go on to use the store should check it with ASSERT_NE first.
std::unique_ptr<KeyStore> openOrFail(const std::string& path) {
    std::string error;
    auto store = KeyStore::open(path, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

} // namespace

TEST(KeyStoreTest, RoundTripsValuesAndDefaultsAcrossReopen) {
    TempDir dir;
    const std::string path = DataDir::storePath(dir.path);
    // The keys include an empty one, one with quotes and SQL in it, and one outside ASCII: they
    // must be stored as data and never become part of a statement. The values cover both ends of
    // int, and 0, which is also the default of getInt.
    const std::vector<std::pair<std::string, int>> cases = {
        {"zero", 0},
        {"one", 1},
        {"negative", -42},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"", 5},
        {"it's'); DROP TABLE keystore; --", 7},
        {"ünïcode/键 with spaces", 99},
    };
    std::map<std::string, int> expected(cases.begin(), cases.end());

    // Tries several defaults, so a missing key must return the caller's own value and not a fixed
    // 0.
    auto expectDefaultsFor = [](const KeyStore& s, const std::string& key) {
        EXPECT_FALSE(s.hasKey(key));
        EXPECT_EQ(s.getInt(key), 0);
        EXPECT_EQ(s.getInt(key, 17), 17);
        EXPECT_EQ(s.getInt(key, INT_MIN), INT_MIN);
    };
    // Used before the close and again after the reopen, so memory and disk are held to the same
    // answers.
    auto expectValues = [&](const KeyStore& s) {
        for (auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(s.hasKey(key));
            // A stored 0 must not read as "missing".
            EXPECT_EQ(s.getInt(key, 12345), value);
        }
        EXPECT_EQ(s.all(), expected);
        expectDefaultsFor(s, "never-written");
    };

    {
        auto store = openOrFail(path);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->path(), path);
        EXPECT_FALSE(store->recoveredFromDamage());
        for (auto& [key, value] : cases) expectDefaultsFor(*store, key);
        // Overwrite every key so the later value must win on disk too.
        for (auto& [key, value] : cases) ASSERT_TRUE(store->setInt(key, ~value));
        for (auto& [key, value] : cases) ASSERT_TRUE(store->setInt(key, value));
        expectValues(*store);
    }
    auto reopened = openOrFail(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->recoveredFromDamage());
    expectValues(*reopened);
}

// The child saves keys and reports each one through a pipe only after setInt has returned true.
// The parent kills it midway and then demands every reported key from the file.
TEST(KeyStoreTest, EverySetThatReturnedSurvivesAKill) {
    TempDir dir;
    const std::string path = DataDir::storePath(dir.path);
    // Gives neighbouring keys clearly different values with alternating sign, 13, -7932 and 15851
    // for 0, 1 and 2, so a value stored under the wrong key shows up.
    auto valueFor = [](int i) { return (i % 2 ? -1 : 1) * (i * 7919 + 13); };
    constexpr int kKillAfter = 200;

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Child: no gtest here, only the store and the pipe.
        ::close(fds[0]);
        auto store = KeyStore::open(path, nullptr);
        if (!store) ::_exit(3);
        for (int i = 0; i < 1000000; ++i) {
            if (!store->setInt("k" + std::to_string(i), valueFor(i))) ::_exit(4);
            // The index goes out only after the save has returned, so each number the parent reads
            // stands for a promise the store has made. The exit codes 3 to 6 tell which step ended
            // the child if it wasn't the kill.
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(5);
        }
        ::_exit(6);
    }
    ::close(fds[1]);

    std::vector<int> returned;
    bool killed = false;
    for (;;) {
        int index = 0;
        ssize_t got = 0;
        // A read from a pipe may return fewer bytes than asked for, so the loop gathers a whole
        // int. End of file leaves got too small, and that ends the outer loop.
        while (got < static_cast<ssize_t>(sizeof index)) {
            ssize_t n = ::read(fds[0], reinterpret_cast<char*>(&index) + got, sizeof index - got);
            if (n <= 0) break;
            got += n;
        }
        if (got != sizeof index) break; // child gone
        returned.push_back(index);
        // The kill is sent once, but reading goes on until the pipe is empty. Saves reported
        // between the 200th and the child's death are promises too, so more than 200 keys may be
        // checked.
        if (!killed && returned.size() >= kKillAfter) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // If the child ended by itself, a save or the pipe failed and no kill was tested, so the
    // results below would mean nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended on its own, status " << status;
    ASSERT_GE(returned.size(), static_cast<size_t>(kKillAfter));

    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->recoveredFromDamage());
    // Only reported keys are checked. The child may also have saved one more and died before it
    // could report it, and finding that key is no error.
    for (int i : returned) {
        std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(store->hasKey(key)) << key << " was reported saved but is missing";
        EXPECT_EQ(store->getInt(key), valueFor(i)) << key;
    }
}

TEST(KeyStoreTest, UnreadableFileIsMovedAsideUntouchedAndReplaced) {
    struct Case {
        const char* name;
        // Writes the bad store at path; returns its bytes.
        std::function<std::string(const std::string& path)> make;
        // Content for a -wal placed beside the bad file, or nullopt for none.
        std::optional<std::string> walBytes;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const std::string& path) {
             // The fixed seed gives the same bytes in every run, so a failure can be repeated.
             std::mt19937 rng(1234);
             std::string bytes(8192, '\0');
             for (auto& c : bytes) c = static_cast<char>(rng());
             writeFile(path, bytes);
             return bytes;
         },
         std::nullopt},
        {"text with a stray -wal",
         [](const std::string& path) {
             std::string bytes;
             for (int i = 0; i < 100; ++i) bytes += "volume=7\nlevel=3\n";
             writeFile(path, bytes);
             return bytes;
         },
         std::string("not a write-ahead log either")},
        {"database with a scribbled page",
         [](const std::string& path) {
             {
                 // 2000 keys make the table span several pages. The inner block closes the store
                 // before the file is read, so its content has been moved out of the -wal and into
                 // the main file.
                 auto store = KeyStore::open(path, nullptr);
                 for (int i = 0; i < 2000; ++i) store->setInt("key" + std::to_string(i), i);
             }
             std::string bytes = readFile(path);
             EXPECT_GT(bytes.size(), 3u * 4096);
             // Page 2 is the table's root; its header and cells become nonsense.
             for (size_t i = 4096; i < 2 * 4096 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
             writeFile(path, bytes);
             return bytes;
         },
         std::nullopt},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = DataDir::storePath(dir.path);
        const std::string original = c.make(path);
        if (c.walBytes) writeFile(path + "-wal", *c.walBytes);

        LogCapture log;
        std::string moved;
        {
            auto store = openOrFail(path);
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(store->recoveredFromDamage());
            moved = store->movedAsidePath();
            const std::string prefix = path + ".damaged-";
            ASSERT_EQ(moved.rfind(prefix, 0), 0u) << moved;
            // Eight digits, a T, six digits and a Z. The match covers everything after the prefix,
            // so the name of the main file may have nothing more at its end.
            EXPECT_TRUE(std::regex_match(moved.substr(prefix.size()), std::regex(R"(\d{8}T\d{6}Z)"))) << moved;
            EXPECT_TRUE(store->all().empty());
            EXPECT_TRUE(store->setInt("after", 5));
        }
        EXPECT_EQ(readFile(moved), original);
        if (c.walBytes) {
            // The -wal must go along under the same new name. Left behind, it would lie next to
            // the fresh store as if it belonged to it.
            EXPECT_EQ(readFile(moved + "-wal"), *c.walBytes);
        }

        auto errors = log.errors();
        ASSERT_EQ(errors.size(), 1u);
        const std::string& line = errors[0];
        // The message is checked in two parts, as the reason between the brackets comes from the
        // failed open and differs from case to case.
        const std::string head = "Saved keys at " + path + " were unreadable (";
        const std::string tail = "); moved aside to " + moved + ", starting with a fresh store";
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        // The length check demands a reason that isn't empty. It also comes first because
        // line.size() - tail.size() would wrap around for a line shorter than the tail.
        EXPECT_TRUE(line.size() > head.size() + tail.size() &&
                    line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            << line;

        // The fresh store is a normal store from now on.
        auto again = openOrFail(path);
        ASSERT_NE(again, nullptr);
        EXPECT_FALSE(again->recoveredFromDamage());
        EXPECT_EQ(again->getInt("after"), 5);
        // One incident: only the file and its companions were moved, under one name.
        for (auto& f : damagedFilesIn(dir.path)) EXPECT_EQ(f.rfind(moved, 0), 0u) << f;
    }
}

TEST(KeyStoreTest, SecondOpenWhileHeldIsBusyAndHarmsNothing) {
    struct Case {
        const char* name;
        // Takes the store; returns what to release afterwards.
        std::function<std::function<void()>(const std::string& path)> hold;
    };
    const std::vector<Case> cases = {
        {"another game has it open",
         [](const std::string& path) -> std::function<void()> {
             // A shared_ptr, because std::function needs a callable that can be copied and a
             // lambda holding a unique_ptr can't be.
             std::shared_ptr<KeyStore> first = openOrFail(path);
             return [first] {
                 // The holder keeps working while the other is refused.
                 EXPECT_EQ(first->getInt("kept"), 41);
                 EXPECT_TRUE(first->setInt("kept", 42));
             };
         }},
        {"another program holds the database lock",
         [](const std::string& path) -> std::function<void()> {
             sqlite3* db = nullptr;
             EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
             // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read, so the locking
             // mode is set as well to keep them out altogether. The new value stays uncommitted
             // until release, so the second open is tried in the middle of a write.
             EXPECT_EQ(sqlite3_exec(db,
                                    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                                    "INSERT OR REPLACE INTO keystore(key, value) VALUES('kept', 42);",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK)
                 << sqlite3_errmsg(db);
             return [db] {
                 EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
                 sqlite3_close(db);
             };
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = DataDir::storePath(dir.path);
        // The temporary store is destroyed at the end of this statement, so the path is free again
        // before hold takes it.
        openOrFail(path)->setInt("kept", 41);

        auto release = c.hold(path);
        std::string error;
        auto second = KeyStore::open(path, &error);
        EXPECT_EQ(second, nullptr);
        // Both kinds of holder must give the same full text, and neither may be reported as
        // damage.
        EXPECT_EQ(error, "Saved keys at " + path + " are in use by another running game (busy)");
        EXPECT_TRUE(damagedFilesIn(dir.path).empty());
        EXPECT_TRUE(fs::exists(path));
        release();
        release = nullptr; // drops the holder's store with it

        // Once free, the store opens normally with the holder's write in it.
        auto after = openOrFail(path);
        ASSERT_NE(after, nullptr);
        EXPECT_FALSE(after->recoveredFromDamage());
        // 42 was written by the holder only after the second open had been refused, so the refusal
        // did not disturb it.
        EXPECT_EQ(after->getInt("kept"), 42);
        EXPECT_TRUE(damagedFilesIn(dir.path).empty());
    }
}

TEST(KeyStoreTest, PrefsFollowsTheStoreInUse) {
    TempDir dir;
    // Other tests in this process may have left values or a store in Prefs.
    Prefs::resetForTests();
    Prefs::setInt("coins", 10);
    EXPECT_EQ(Prefs::getInt("coins"), 10);

    auto store = openOrFail(DataDir::storePath(dir.path));
    ASSERT_NE(store, nullptr);
    Prefs::use(store.get());
    EXPECT_EQ(&Prefs::current(), store.get());
    // Values set while no store was in use are not carried over into the store. They are kept
    // apart and show up again after use(nullptr).
    EXPECT_FALSE(Prefs::hasKey("coins"));
    EXPECT_TRUE(Prefs::setInt("stage", 3));
    EXPECT_EQ(store->getInt("stage"), 3);

    Prefs::use(nullptr);
    EXPECT_EQ(Prefs::getInt("coins"), 10);
    EXPECT_FALSE(Prefs::hasKey("stage"));

    // A store closed while in use must not leave Prefs pointing at freed memory.
    Prefs::use(store.get());
    // Destroys the store without telling Prefs first. The next read must fall back to the values
    // Prefs holds itself.
    store.reset();
    EXPECT_EQ(Prefs::getInt("coins"), 10);

    Prefs::resetForTests();
    EXPECT_FALSE(Prefs::hasKey("coins"));
    EXPECT_EQ(Prefs::getInt("coins", -1), -1);
}

namespace {
// Sets or unsets environment variables for one scope.
class EnvGuard {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        // Only the first call for a name records the old value. A second one would otherwise save
        // the test's own value and restore that at the end.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // Copied into a string, since the memory getenv points to may change with the next
            // setenv. nullopt records that the variable was unset, which is not the same as empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};
} // namespace

TEST(DataDirTest, ResolvesOverrideThenXdgThenHome) {
    struct Case {
        const char* name;
        std::string overrideDir;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    // Each row changes one thing about the order override, XDG_DATA_HOME, HOME. An XDG value
    // counts only if it is an absolute path, and "derby" is added to it but not to the override.
    const std::vector<Case> cases = {
        {"override wins", "/srv/derby-data", "/xdg", "/home/p", "/srv/derby-data"},
        {"absolute XDG_DATA_HOME", "", "/xdg/data", "/home/p", "/xdg/data/derby"},
        {"XDG_DATA_HOME with trailing slash", "", "/xdg/data/", "/home/p", "/xdg/data/derby"},
        {"relative XDG_DATA_HOME is ignored", "", "xdg/data", "/home/p", "/home/p/.local/share/derby"},
        {"empty XDG_DATA_HOME is ignored", "", "", "/home/p", "/home/p/.local/share/derby"},
        {"no XDG_DATA_HOME", "", std::nullopt, "/home/p", "/home/p/.local/share/derby"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass, so the real environment is restored before the next row and
        // after a failed one.
        EnvGuard env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(DataDir::resolve(c.overrideDir), c.expected);
    }

    EXPECT_EQ(DataDir::storePath("/d"), "/d/keys.sqlite");
    // The folder is given with a trailing slash, which must not turn into a double one in the
    // result.
    EXPECT_EQ(DataDir::logPath("/d/"), "/d/derby.log");
}

// A nested path is created in one call, and each new level must be closed to other users, not just
// the last. An existing folder is accepted, while a plain file in the way is an error that names
// it.
TEST(DataDirTest, EnsureCreatesPrivateFoldersWithParents) {
    TempDir dir;
    const std::string nested = dir.file("a/b/derby");
    std::string error;
    ASSERT_TRUE(DataDir::ensure(nested, &error)) << error;
    for (const char* part : {"a", "a/b", "a/b/derby"}) {
        struct stat st;
        ASSERT_EQ(::stat(dir.file(part).c_str(), &st), 0) << part;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << part;
        // The mask keeps the permission bits and drops the file type that st_mode also carries.
        // 0700 leaves access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << part;
    }
    EXPECT_TRUE(DataDir::ensure(nested, &error)) << "existing folder must be fine: " << error;

    writeFile(dir.file("plain"), "x");
    // First the wanted folder is itself a plain file, then a plain file stands where its parent
    // should be.
    for (const std::string& bad : {dir.file("plain"), dir.file("plain/derby")}) {
        SCOPED_TRACE(bad);
        // Cleared in each pass, so a message left by the previous one can't satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(DataDir::ensure(bad, &error));
        EXPECT_NE(error.find(dir.file("plain")), std::string::npos) << error;
    }
}
