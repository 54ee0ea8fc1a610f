#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Saved integer values by name (progress, unlocks, settings), kept in one SQLite file.
// Every setInt is committed and synced before it returns true, so a crash or kill loses
// nothing the game was told was saved. Main thread only.
class KeyStore {
public:
    // Written into new files and stamped on older ones; a file with a higher number
    // comes from a newer game and is refused untouched.
    static constexpr int kFormatVersion = 1;

    // Opens or creates the store at path. Holds an exclusive lock on "<path>.lock" for
    // the store's lifetime so a second game on the same folder gets a busy error.
    // Only a file that is not a database or is damaged is moved aside (never deleted) and
    // replaced by a fresh store; see recoveredFromDamage(). Anything else that goes wrong
    // (disk full or failing, no permission, read-only, locked, newer format) leaves every
    // file as it was, returns null and sets *error (if given) to a line naming the file
    // and the reason. vfs names a registered SQLite VFS (tests); empty for the default.
    static std::unique_ptr<KeyStore> open(const std::string& path, std::string* error,
                                          const std::string& vfs = std::string());
    // Nothing on disk; for tests and runs without a data folder. path() is empty.
    static std::unique_ptr<KeyStore> inMemory();

    ~KeyStore();
    KeyStore(const KeyStore&) = delete;
    KeyStore& operator=(const KeyStore&) = delete;

    int getInt(const std::string& key, int defaultValue = 0) const;
    // False (and an error in the log) when the value could not be saved. The value is then
    // kept in memory as unsaved, so the running game stays consistent, and is written again
    // with the next write or retryUnsaved().
    bool setInt(const std::string& key, int value);
    // Writes every pair in one transaction: all of them are saved or none is. On failure
    // they are all kept as unsaved, as with setInt.
    bool setMany(const std::vector<std::pair<std::string, int>>& values);
    // Tries to write what is unsaved; true when nothing is left unsaved.
    bool retryUnsaved();
    bool hasUnsaved() const { return !unsaved_.empty(); }
    // The reason the last write failed; empty once everything is saved again.
    const std::string& lastWriteError() const { return lastWriteError_; }
    bool hasKey(const std::string& key) const;
    // Folds the write-ahead log into the main file. Not needed for durability.
    void flush();
    // Every value as the game reads it, unsaved ones included.
    std::map<std::string, int> all() const;

    const std::string& path() const { return path_; }
    bool recoveredFromDamage() const { return !movedAsidePath_.empty(); }
    // Where the unreadable file went, empty unless recoveredFromDamage().
    const std::string& movedAsidePath() const { return movedAsidePath_; }

    // Error text open() gives when another game holds the store.
    static std::string busyMessage(const std::string& path);

private:
    // Refused: the reason is the whole message (a newer format).
    enum class Outcome { Ok, Busy, Damaged, Failed, Refused };
    explicit KeyStore(std::string path);
    Outcome connect(const std::string& vfs, std::string* reason);
    void closeDb();
    bool writeBatch(const std::map<std::string, int, std::less<>>& batch, bool waitForLock);

    std::string path_;
    std::string movedAsidePath_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    int lockFd_ = -1;
    // What the game reads: the table (the lock makes this process its only writer)
    // with unsaved_ laid over it.
    std::map<std::string, int, std::less<>> values_;
    // Values the game has set that are not on disk yet (a failed write).
    std::map<std::string, int, std::less<>> unsaved_;
    std::string lastWriteError_;
    int lastWriteCode_ = 0;
};

} // namespace engine
