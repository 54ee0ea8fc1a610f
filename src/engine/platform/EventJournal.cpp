/*
 * Keeps events in three places that have to agree: the journal file behind fd_, its copy in
 * entries_, and early_ for events appended while no file is open. open() reloads the cursor and
 * the file, then writes out early_; append() writes a line first and only then advances lastSeq_
 * and entries_. unsent() lists the entries past cursor_, and markSent() saves a new cursor before
 * compaction may drop lines. Single events go through writeLine(), whole-file changes through
 * replaceFile().
 */
#include "engine/platform/EventJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool parseEntry(const std::string& line, EventJournal::Entry& out) {
    try {
        auto j = nlohmann::json::parse(line);
        // The types are tested before get(): a negative or fractional seq is not an unsigned
        // number and is refused here, while text that is not JSON throws and ends in the catch.
        if (!j.is_object() || !j.contains("seq") || !j["seq"].is_number_unsigned() || !j.contains("event") ||
            !j["event"].is_string())
            return false;
        out.seq = j["seq"].get<uint64_t>();
        out.line = line;
        // Zero is what append() returns for an event without a number, so no entry may carry it.
        return out.seq > 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeAll(int fd, const std::string& text) {
    // write() may take only part of the text, so done moves on by what was accepted; a call
    // interrupted by a signal is repeated.
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0) return;
    ::fsync(d);
    ::close(d);
}

// Write to a temporary beside it, sync, rename over: a reader sees the old or the new file.
bool replaceFile(const std::string& folder, const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The sync comes before the rename; otherwise a crash could leave the final name on contents
    // that had not reached the disk.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. A failure here is not reported, as the
    // new file is already in place.
    syncFolder(folder);
    return true;
}

} // namespace

EventJournal::~EventJournal() { close(); }

void EventJournal::setEnabled(bool on) {
    enabled_ = on;
    if (!on) early_.clear();
}

std::string EventJournal::path() const { return folder_ + "/" + name_ + ".jsonl"; }
std::string EventJournal::cursorPath() const { return folder_ + "/" + name_ + ".cursor"; }

std::vector<EventJournal::Entry> EventJournal::readFile(const std::string& path) {
    std::vector<Entry> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        Entry e;
        if (parseEntry(line, e)) out.push_back(std::move(e));
    }
    return out;
}

bool EventJournal::open(const std::string& folder, std::string* error) {
    close();
    folder_ = folder;
    // When disabled, the folder is remembered and success returned, with no file open.
    if (!enabled_) return true;
    cursor_ = 0;
    {
        std::ifstream c(cursorPath());
        unsigned long long v = 0;
        if (c >> v) cursor_ = v;
    }
    // Read what is there; a last line without its line end was cut short by a crash and is
    // cut off so the next line starts clean.
    std::string text;
    {
        std::ifstream in(path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    size_t keepBytes = text.size();
    if (!text.empty() && text.back() != '\n') {
        size_t nl = text.rfind('\n');
        // For "A\nB\nhal" nl is 3, so 4 bytes are kept; without any line end nothing is.
        keepBytes = nl == std::string::npos ? 0 : nl + 1;
        Log::warning(path() + ": a torn last line was dropped");
    }
    entries_.clear();
    // Numbering starts from the cursor as well: if the journal is gone but the cursor says 7, the
    // next event gets 8 and is not mistaken for a sent one.
    lastSeq_ = cursor_;
    size_t bad = 0;
    std::istringstream lines(text.substr(0, keepBytes));
    std::string line;
    while (std::getline(lines, line)) {
        Entry e;
        if (!parseEntry(line, e)) {
            ++bad;
            continue;
        }
        if (e.seq > lastSeq_) lastSeq_ = e.seq;
        entries_.push_back(std::move(e));
    }
    if (bad) Log::warning(path() + ": " + std::to_string(bad) + " unreadable line(s) skipped");
    fd_ = ::open(path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        if (error) *error = path() + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // The descriptor appends at the current end of the file, so after the cut the next line
    // follows the last whole one.
    if (keepBytes != text.size() && ::ftruncate(fd_, static_cast<off_t>(keepBytes)) != 0)
        Log::warning(path() + ": the torn line could not be cut off");
    fileBytes_ = keepBytes;
    std::vector<Held> early;
    // A held event gets its number only now, and a failed write does not use the number up.
    early.swap(early_);
    for (const Held& h : early) {
        uint64_t seq = lastSeq_ + 1;
        std::string l = format(seq, h);
        if (!writeLine(l)) {
            Log::warning(path() + ": an event could not be written");
            continue;
        }
        lastSeq_ = seq;
        entries_.push_back({seq, std::move(l)});
    }
    compactIfLarge();
    return true;
}

// early_, cursor_ and lastSeq_ survive; while the journal is enabled, later appends are held in
// memory until the next open().
void EventJournal::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    entries_.clear();
}

std::string EventJournal::format(uint64_t seq, const Held& h) const {
    nlohmann::ordered_json j;
    j["seq"] = seq;
    j["event"] = h.event;
    j["time"] = h.time;
    nlohmann::ordered_json f = nlohmann::ordered_json::object();
    // A repeated key takes its last value. dump() escapes line ends inside strings, so an entry
    // stays on one line.
    for (const auto& [k, v] : h.fields) f[k] = v;
    j["fields"] = f;
    return j.dump();
}

bool EventJournal::writeLine(const std::string& line) {
    if (!writeAll(fd_, line + "\n")) return false;
    ::fdatasync(fd_);
    fileBytes_ += line.size() + 1;
    return true;
}

uint64_t EventJournal::append(const std::string& event, const Fields& fields) {
    if (!enabled_) return 0;
    // The time is taken here, so an event held in early_ keeps the moment it was appended, not the
    // moment it was written.
    Held h{event, fields, std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()};
    if (fd_ < 0) {
        if (early_.size() >= limits_.maxEarly) return 0;
        early_.push_back(std::move(h));
        return 0;
    }
    const uint64_t seq = lastSeq_ + 1;
    std::string l = format(seq, h);
    if (!writeLine(l)) {
        Log::warning(path() + ": event " + event + " could not be written");
        return 0;
    }
    lastSeq_ = seq;
    entries_.push_back({seq, std::move(l)});
    compactIfLarge();
    return seq;
}

std::vector<EventJournal::Entry> EventJournal::unsent(size_t max) const {
    std::vector<Entry> out;
    for (const Entry& e : entries_) {
        if (out.size() >= max) break;
        if (e.seq > cursor_) out.push_back(e);
    }
    return out;
}

bool EventJournal::markSent(uint64_t seq, std::string* error) {
    // The cursor does not move back: an older or repeated number succeeds without touching the
    // file.
    if (seq <= cursor_) return true;
    if (folder_.empty() || !replaceFile(folder_, cursorPath(), std::to_string(seq) + "\n")) {
        if (error) *error = cursorPath() + ": cannot be written";
        return false;
    }
    // Raised only once the cursor file is replaced, so after a failure the same entries still come
    // back from unsent().
    cursor_ = seq;
    compactIfLarge();
    return true;
}

void EventJournal::compactIfLarge() {
    if (fd_ < 0 || fileBytes_ <= limits_.compactBytes) return;
    // Sent lines go; the last line always stays so the numbering goes on from it.
    std::vector<Entry> keep;
    size_t bytes = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].seq > cursor_ || i + 1 == entries_.size()) {
            bytes += entries_[i].line.size() + 1;
            keep.push_back(entries_[i]);
        }
    }
    size_t dropped = 0;
    while (bytes > limits_.maxBytes / 2 && keep.size() > 1) {
        bytes -= keep.front().line.size() + 1;
        keep.erase(keep.begin());
        ++dropped;
    }
    if (keep.size() == entries_.size()) return;
    if (!rewrite(keep)) {
        Log::warning(path() + ": could not be compacted");
        return;
    }
    // Only the last line in keep can be a sent one, and the loop above does not erase it, so what
    // was dropped is unsent.
    if (dropped) Log::warning(path() + ": full; the oldest " + std::to_string(dropped) + " unsent event(s) dropped");
}

bool EventJournal::rewrite(const std::vector<Entry>& keep) {
    std::string text;
    for (const Entry& e : keep) text += e.line + "\n";
    if (!replaceFile(folder_, path(), text)) return false;
    ::close(fd_);
    // The old descriptor still refers to the replaced file; without reopening, appends would go to
    // a file that no longer has a name.
    fd_ = ::open(path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    entries_ = keep;
    fileBytes_ = text.size();
    if (fd_ < 0) {
        Log::warning(path() + ": cannot be reopened after compaction");
        return false;
    }
    return true;
}

} // namespace engine
