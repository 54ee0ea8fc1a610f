#include "game/match/MatchState.h"

#include <algorithm>
#include <limits>

#include "engine/store/Prefs.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"

namespace {
const std::string kWho = "Match";
constexpr int kIntMax = std::numeric_limits<int>::max();
} // namespace

void MatchState::setUp(int modeSelection, int level) {
    LevelScore = 100;
    SelectedLevel = level;
    // More than six means six (the loader makes at most five opponents); below zero is damage.
    PlayerCount = std::min(SavedNumbers::readClamped(PrefStrings::PlayerCount, 0, kIntMax, kWho), kMostPlayers);
    modeType = static_cast<ModeType>(modeSelection);
    if (modeType == ModeType::Vs) {
        VSModeAICarCount = kVsMates;
        VSModeEnemyCarCount = kVsOpponents;
    }
}

void MatchState::start() {
    switch (modeType) {
    case ModeType::Flag:
        // Zero or less means the default; longer than the longest is held there.
        matchTime = engine::Prefs::getInt(PrefStrings::MatchTime, 0) <= 0
                        ? SavedNumbers::read(PrefStrings::MatchTime, 1, kLongestMatchTime, kDefaultMatchTime, kWho)
                        : SavedNumbers::readClamped(PrefStrings::MatchTime, 1, kLongestMatchTime, kWho);
        gameTimeStart = true;
        localMatchTime = matchTime;
        break;
    case ModeType::Vs:
        matchTime = engine::Prefs::getInt(PrefStrings::MatchTime, 0);
        gameTimeStart = false;
        VSModeAllEnemydead = false;
        localMatchTime = kVsTimer;
        break;
    default: gameTimeStart = false; break;
    }
    // Negative stock is damage (an old build saved -2 after Q with none left).
    totalRockets = SavedNumbers::readClamped(PrefStrings::Rockets, 0, kIntMax, kWho);
    totalShields = SavedNumbers::readClamped(PrefStrings::Shields, 0, kIntMax, kWho);
}

bool MatchState::tick(float deltaTime) {
    bool counted = false;
    if (waitTime > 1.0f && gameTimeStart) {
        localMatchTime -= 1;
        minuts = localMatchTime / 60;
        seconds = localMatchTime % 60;
        counted = true;
        // Keep the surplus so a displayed second lasts one second of game time.
        waitTime -= 1.0f;
    }
    waitTime += deltaTime;
    return counted;
}

bool MatchState::vsAllDown() {
    if (modeType != ModeType::Vs || VSModeEnemyCarCount > 0 || VSModeAllEnemydead) return false;
    VSModeAllEnemydead = true;
    return true;
}

void MatchState::timeOver() {
    gameTimeStart = false;
    if (modeType == ModeType::Vs) {
        const long long score = localMatchTime + 100LL * VSModeAICarCount + 50;
        VSModeScore = static_cast<int>(std::clamp<long long>(score, 0, kIntMax));
    }
}

void MatchState::flagResults(int playerFlags, const std::vector<FlagResultStore>& opponents, int rows) {
    const int records = static_cast<int>(opponents.size());
    // The table cannot hold more entries than the loader has opponents or the canvas has rows.
    const int count = std::max(1, std::min({PlayerCount, records + 1, std::max(rows, 1)}));
    flagResultStore.assign(static_cast<size_t>(count), {});
    flagResultStore[0] = {playerFlags, "You"};
    for (int i = 1; i < count; ++i) flagResultStore[static_cast<size_t>(i)] = opponents[static_cast<size_t>(i - 1)];
    FlagModeScore = playerFlags > kIntMax / 10 ? kIntMax : std::max(playerFlags, 0) * 10;
    sortFlagResults(flagResultStore);
}

bool MatchState::playerDestructionLoses(bool lastWaveCleared) const {
    switch (modeType) {
    case ModeType::Durby:
    case ModeType::Shooting: return !lastWaveCleared;
    case ModeType::Vs: return VSModeEnemyCarCount > 0;
    default: return true;
    }
}

bool MatchState::end(bool failed) {
    if (matchEnded) return false;
    matchEnded = true;
    matchFailed = failed;
    return true;
}

void MatchState::useRocket() {
    if (totalRockets > 0) totalRockets -= 1;
}

void MatchState::shieldEnded() {
    // Only a shield this HUD raised is charged, and only once: an end reported for a shield
    // raised some other way, or a second report, leaves the stock alone.
    if (!shieldRaised) return;
    shieldRaised = false;
    if (totalShields > 0) totalShields -= 1;
}

void MatchState::addRockets(int n) { totalRockets = std::max(0, SavedNumbers::add(totalRockets, n)); }
void MatchState::addShields(int n) { totalShields = std::max(0, SavedNumbers::add(totalShields, n)); }

std::string MatchState::timerText(int secondsLeft) {
    // The last tick can take the count below zero; the clock stops at 00:00.
    secondsLeft = std::max(secondsLeft, 0);
    const int m = secondsLeft / 60;
    const int s = secondsLeft % 60;
    return "0" + std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void MatchState::sortFlagResults(std::vector<FlagResultStore>& results) {
    // Bubble sort swapping only on strictly fewer flags, so equal counts keep their order.
    const size_t n = results.size();
    for (size_t pass = 0; pass + 1 < n; ++pass)
        for (size_t i = 0; i + 1 < n - pass; ++i)
            if (results[i].flagCount < results[i + 1].flagCount) std::swap(results[i], results[i + 1]);
}
