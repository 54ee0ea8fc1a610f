#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// A durable log of named events in a folder: one JSON object a line in `<name>.jsonl`
// ({"seq":N,"event":"...","time":UNIX,"fields":{...}}), each line appended and synced before
// append returns, with sequence numbers that keep rising across restarts. Events appended
// before the folder is known are held in memory and written, in order, when it opens.
// What has been sent somewhere is remembered in `<name>.cursor` (the last sent sequence
// number, replaced atomically), so sent lines can be compacted away.
class EventJournal {
public:
    using Fields = std::vector<std::pair<std::string, long long>>;
    struct Entry {
        uint64_t seq = 0;
        std::string line; // the JSON object, no line end
    };
    struct Limits {
        size_t compactBytes = 256u << 10; // past this, sent lines are dropped from the file
        size_t maxBytes = 4u << 20;       // past this, the oldest unsent lines go too
        size_t maxEarly = 1000;           // events held before the folder is known
    };

    explicit EventJournal(std::string name = "analytics") : name_(std::move(name)) {}
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;
    ~EventJournal();

    // Off: appends are dropped and nothing is written (what was held is dropped too).
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // Reads what is there (a torn last line from a crash is cut off, unreadable lines are
    // skipped), then writes the events held so far. False with a reason when the file cannot
    // be opened; appends are then held in memory still (up to the early limit).
    bool open(const std::string& folder, std::string* error = nullptr);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    // Returns the event's sequence number; 0 when off or not kept.
    uint64_t append(const std::string& event, const Fields& fields = {});

    // Unsent entries in order, at most `max`.
    std::vector<Entry> unsent(size_t max) const;
    // Records that everything up to `seq` was delivered; the cursor is replaced atomically
    // before this returns. False when it could not be written (then nothing is forgotten).
    bool markSent(uint64_t seq, std::string* error = nullptr);
    uint64_t sentUpTo() const { return cursor_; }
    uint64_t lastSeq() const { return lastSeq_; }
    size_t held() const { return early_.size(); }

    void setLimits(const Limits& l) { limits_ = l; }
    std::string path() const;
    std::string cursorPath() const;

    // Every readable entry of a journal file, torn or bad lines skipped (for tests and tools).
    static std::vector<Entry> readFile(const std::string& path);

private:
    struct Held {
        std::string event;
        Fields fields;
        long long time = 0;
    };
    std::string format(uint64_t seq, const Held& h) const;
    bool writeLine(const std::string& line);
    void compactIfLarge();
    bool rewrite(const std::vector<Entry>& keep);

    std::string name_;
    std::string folder_;
    int fd_ = -1;
    bool enabled_ = true;
    uint64_t lastSeq_ = 0;
    uint64_t cursor_ = 0;
    size_t fileBytes_ = 0;
    std::vector<Entry> entries_; // what the file holds, in order
    std::vector<Held> early_;
    Limits limits_;
};

} // namespace engine
