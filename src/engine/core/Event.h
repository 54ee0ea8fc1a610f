#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of listeners called in the order they were added. add() returns a token for remove().
// Listeners may add or remove listeners (themselves included) while the event is raised: a
// removed listener is not called any more, one added during a raise waits for the next.
template <class... A>
class Event {
public:
    using Listener = std::function<void(A...)>;
    using Token = uint64_t;

    Token add(Listener fn) {
        if (!fn) return 0;
        Token t = ++lastToken_;
        listeners_.push_back({t, std::move(fn)});
        return t;
    }
    // Unknown or already removed tokens are ignored.
    void remove(Token t) {
        for (auto& l : listeners_)
            if (l.token == t) {
                l.token = 0;
                dirty_ = true;
            }
        if (raising_ == 0) compact();
    }
    void clear() {
        for (auto& l : listeners_) l.token = 0;
        dirty_ = true;
        if (raising_ == 0) compact();
    }
    bool empty() const {
        for (auto& l : listeners_)
            if (l.token) return false;
        return true;
    }
    int size() const {
        int n = 0;
        for (auto& l : listeners_) n += l.token != 0;
        return n;
    }

    void operator()(A... args) { raise(args...); }
    void raise(A... args) {
        ++raising_;
        size_t n = listeners_.size(); // those added meanwhile wait for the next raise
        for (size_t i = 0; i < n; ++i) {
            if (listeners_[i].token == 0) continue;
            Listener fn = listeners_[i].fn; // the vector may grow under us
            fn(args...);
        }
        if (--raising_ == 0 && dirty_) compact();
    }

private:
    struct Entry {
        Token token;
        Listener fn;
    };
    void compact() {
        std::erase_if(listeners_, [](const Entry& e) { return e.token == 0; });
        dirty_ = false;
    }
    std::vector<Entry> listeners_;
    Token lastToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

} // namespace engine
