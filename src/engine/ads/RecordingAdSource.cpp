/*
 * Answers loads and showings from flags and maps keyed by kind, with no network or canvas. load
 * records the call, then settles it at once or queues it for finishLoads; show needs a kind that
 * settled as ready, and close runs the callback that show stored.
 */
#include "engine/ads/RecordingAdSource.h"

namespace engine {

RecordingAdSource::RecordingAdSource(std::string name) : name_(std::move(name)) {}

void RecordingAdSource::load(AdKind kind, Loaded done) {
    calls.push_back(std::string("load ") + adKindName(kind));
    if (deferLoads) pending_.emplace_back(kind, std::move(done));
    else settle(kind, done);
}

void RecordingAdSource::settle(AdKind kind, const Loaded& done) {
    // failLoads is read when the load settles, so a deferred one follows the flag's value at
    // finishLoads. A failure also clears earlier readiness.
    ready_[kind] = !failLoads;
    if (done) done(!failLoads, failLoads ? "refused by the test" : "");
}

void RecordingAdSource::finishLoads() {
    // The queue is taken out first because a callback may call load again; a load deferred there
    // waits for the next finishLoads.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [kind, done] : pending) settle(kind, done);
}

bool RecordingAdSource::ready(AdKind kind) const {
    auto it = ready_.find(kind);
    return it != ready_.end() && it->second;
}

bool RecordingAdSource::show(AdKind kind, Closed closed) {
    calls.push_back(std::string("show ") + adKindName(kind));
    if (!ready(kind)) return false;
    // A banner stays loaded while shown; a full-screen ad is used up.
    if (kind != AdKind::Banner) ready_[kind] = false;
    showing_[kind] = true;
    closed_[kind] = std::move(closed);
    return true;
}

void RecordingAdSource::hide(AdKind kind) {
    calls.push_back(std::string("hide ") + adKindName(kind));
    showing_[kind] = false;
}

void RecordingAdSource::close(AdKind kind, bool completed) {
    showing_[kind] = false;
    if (auto it = closed_.find(kind); it != closed_.end() && it->second) it->second(completed);
}

bool RecordingAdSource::showing(AdKind kind) const {
    auto it = showing_.find(kind);
    return it != showing_.end() && it->second;
}

} // namespace engine
