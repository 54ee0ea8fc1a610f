/*
 * Wraps SQLite's "unix" VFS so that a chosen file operation can return an error on demand. SQLite
 * calls the wrapper's methods; those that can fail ask hit(), which checks and counts against the
 * one shared Fault, and otherwise pass the call to the real file. Each wrapped file holds the real
 * one in the memory just behind it, set up in xOpen. install() must run before a database is
 * opened under kName.
 */
#pragma once
// A SQLite VFS for tests that behaves like the default "unix" one until told to fail one
// kind of file operation with a chosen result code. Register it with FaultyVfs::install(),
// open a store with FaultyVfs::kName as its VFS, then arm a FaultyVfs::Fault.
#include <sqlite3.h>

class FaultyVfs {
public:
    static constexpr const char* kName = "faulty";

    enum class Op { Open, Read, Write, Sync, Truncate, Lock, ShmMap, ShmLock };

    static const char* opName(Op op) {
        switch (op) {
        case Op::Open: return "open";
        case Op::Read: return "read";
        case Op::Write: return "write";
        case Op::Sync: return "sync";
        case Op::Truncate: return "truncate";
        case Op::Lock: return "lock";
        case Op::ShmMap: return "shm-map";
        case Op::ShmLock: return "shm-lock";
        }
        return "?";
    }

    // The fields op, code, nth, sticky and fileTypes take effect only while armed is set. readOnly
    // is checked on its own in xOpen.
    struct Fault {
        bool armed = false;
        Op op = Op::Write;
        // Returned to SQLite as it stands, so a test that changes op should choose a code that
        // suits that operation.
        int code = SQLITE_IOERR_WRITE;
        int nth = 1;          // fail the nth matching operation from arming on
        bool sticky = false;  // and every one after it, until cleared (a full disk stays full)
        int fileTypes = 0;    // SQLITE_OPEN_MAIN_DB, SQLITE_OPEN_WAL, ...; 0 for every file
        bool readOnly = false; // the main file opens read-only, as a 0444 file would
        // Counts the operations that passed the op and fileTypes filters since arming, whether or
        // not they were failed.
        int seen = 0;
        // Counts the operations refused. Read it while the Armed object is alive, since its
        // destructor resets the whole record.
        int failed = 0;
    };

    // A function-local static gives every user of this header the same record, without a separate
    // source file to define it.
    static Fault& fault() {
        static Fault f;
        return f;
    }

    // Arms a fault for one scope.
    struct Armed {
        // Takes the fault by value and sets armed itself, so the caller fills in only what differs
        // from the defaults. The counters start at 0 unless the caller set them.
        explicit Armed(Fault f) {
            f.armed = true;
            fault() = f;
        }
        // Puts back a default Fault, not the one that was there before, so an inner Armed also
        // ends the fault of an outer one.
        ~Armed() { fault() = Fault{}; }
        Armed(const Armed&) = delete;
        Armed& operator=(const Armed&) = delete;
    };

    // Registers the VFS once (not as the default). Safe to call from every test.
    static void install() {
        // SQLite keeps the pointer it is given at registration, so the structure must be static.
        // Its initialiser runs once, and it sets realVfs() before any callback can need it.
        static sqlite3_vfs vfs = [] {
            sqlite3_vfs* real = sqlite3_vfs_find("unix");
            realVfs() = real;
            sqlite3_vfs v{};
            // Version 2 covers the methods up to xCurrentTimeInt64. The system call methods of
            // version 3 stay null.
            v.iVersion = 2;
            // SQLite allocates this many bytes for each file: the wrapper's File first, then the
            // room the real VFS asks for. xOpen relies on this layout.
            v.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
            v.mxPathname = real->mxPathname;
            v.zName = kName;
            v.xOpen = xOpen;
            // The rest goes straight to the real VFS, with the real VFS as its first argument.
            v.xDelete = [](sqlite3_vfs*, const char* n, int s) { return realVfs()->xDelete(realVfs(), n, s); };
            v.xAccess = [](sqlite3_vfs*, const char* n, int f, int* out) {
                return realVfs()->xAccess(realVfs(), n, f, out);
            };
            v.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
                return realVfs()->xFullPathname(realVfs(), n, size, out);
            };
            v.xDlOpen = [](sqlite3_vfs*, const char* n) { return realVfs()->xDlOpen(realVfs(), n); };
            v.xDlError = [](sqlite3_vfs*, int size, char* out) { realVfs()->xDlError(realVfs(), size, out); };
            v.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return realVfs()->xDlSym(realVfs(), h, s); };
            v.xDlClose = [](sqlite3_vfs*, void* h) { realVfs()->xDlClose(realVfs(), h); };
            v.xRandomness = [](sqlite3_vfs*, int n, char* out) {
                return realVfs()->xRandomness(realVfs(), n, out);
            };
            v.xSleep = [](sqlite3_vfs*, int us) { return realVfs()->xSleep(realVfs(), us); };
            v.xCurrentTime = [](sqlite3_vfs*, double* out) { return realVfs()->xCurrentTime(realVfs(), out); };
            v.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
                return realVfs()->xGetLastError(realVfs(), n, out);
            };
            v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
                return realVfs()->xCurrentTimeInt64(realVfs(), out);
            };
            return v;
        }();
        // The 0 keeps this VFS from becoming the default, so only connections that name it are
        // affected. The static makes later calls skip the registration.
        static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
        (void)registered;
    }

private:
    // Picks the file kind out of the open flags and drops access bits such as read-write and
    // create, so that the stored type can be matched against fileTypes.
    static constexpr int kTypeMask = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB |
                              SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                              SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;

    struct File {
        // Must stay the first member: SQLite holds a sqlite3_file pointer, which real(), type()
        // and xOpen cast to File.
        sqlite3_file base;
        sqlite3_file* real;
        int type;
    };

    static sqlite3_vfs*& realVfs() {
        static sqlite3_vfs* v = nullptr;
        return v;
    }

    // Decides whether this operation fails, and counts it. With nth = 3, the first two matching
    // calls pass and the third fails; the fourth passes again unless sticky is set, when it and
    // all later ones fail. Calls of another op or file type leave seen unchanged, so nth counts
    // only matching ones. Call it once per operation, because each call advances the count.
    static bool hit(Op op, int type) {
        Fault& f = fault();
        if (!f.armed || f.op != op) return false;
        if (f.fileTypes != 0 && (f.fileTypes & type) == 0) return false;
        ++f.seen;
        if (f.seen == f.nth || (f.sticky && f.seen > f.nth)) {
            ++f.failed;
            return true;
        }
        return false;
    }

    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int type(sqlite3_file* f) { return reinterpret_cast<File*>(f)->type; }

    static int xClose(sqlite3_file* f) {
        sqlite3_file* r = real(f);
        return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    }
    static int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
        // The fault is returned before the real file is touched, so a failed operation has no
        // partial effect. The write, truncate, sync and lock methods do the same.
        if (hit(Op::Read, type(f))) return fault().code;
        return real(f)->pMethods->xRead(real(f), buf, amt, off);
    }
    static int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
        if (hit(Op::Write, type(f))) return fault().code;
        return real(f)->pMethods->xWrite(real(f), buf, amt, off);
    }
    static int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
        if (hit(Op::Truncate, type(f))) return fault().code;
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int xSync(sqlite3_file* f, int flags) {
        if (hit(Op::Sync, type(f))) return fault().code;
        return real(f)->pMethods->xSync(real(f), flags);
    }
    static int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
    static int xLock(sqlite3_file* f, int level) {
        if (hit(Op::Lock, type(f))) return fault().code;
        return real(f)->pMethods->xLock(real(f), level);
    }
    static int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
    static int xCheckReservedLock(sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
    static int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
    static int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        if (hit(Op::ShmMap, type(f))) return fault().code;
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
    }
    // The flags are tested before hit(), so unlocks and shared locks don't advance the count
    // towards nth.
    static int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
        // Only taking an exclusive lock can be refused; unlocking always works.
        if ((flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE) && hit(Op::ShmLock, type(f))) return fault().code;
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
    static int xFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) {
        return real(f)->pMethods->xFetch(real(f), off, amt, out);
    }
    static int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

    static const sqlite3_io_methods& methods() {
        // Version 3 of the table tells SQLite that the shared memory methods and xFetch and
        // xUnfetch are present. The entries are positional and must keep the order of
        // sqlite3_io_methods.
        static const sqlite3_io_methods m = {3,
                                             xClose,
                                             xRead,
                                             xWrite,
                                             xTruncate,
                                             xSync,
                                             xFileSize,
                                             xLock,
                                             xUnlock,
                                             xCheckReservedLock,
                                             xFileControl,
                                             xSectorSize,
                                             xDeviceCharacteristics,
                                             xShmMap,
                                             xShmLock,
                                             xShmBarrier,
                                             xShmUnmap,
                                             xFetch,
                                             xUnfetch};
        return m;
    }

    static int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        // Cleared first so that an open refused below leaves no methods set, and SQLite won't call
        // xClose on a file that was never opened.
        f->base.pMethods = nullptr;
        // f + 1 is the first byte after the wrapper, where the extra szOsFile space begins.
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->real->pMethods = nullptr;
        f->type = flags & kTypeMask;
        if (hit(Op::Open, f->type)) return fault().code;
        // Applies to the main database only, so the journal and WAL files keep the flags SQLite
        // asked for. An armed Open fault is tested first and wins.
        if (fault().readOnly && (f->type & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        int rc = realVfs()->xOpen(realVfs(), name, f->real, flags, outFlags);
        // SQLite closes a half-open file only when pMethods is set.
        if (f->real->pMethods) f->base.pMethods = &methods();
        return rc;
    }
};
