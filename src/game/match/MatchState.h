#pragma once
#include <string>
#include <vector>

#include "game/match/FlagResultStore.h"
#include "game/match/ModeType.h"

// The running match's state and rules, without anything on screen: the mode and level,
// the Flag timer, the VS head counts, the scores, the rocket and shield stock and whether
// (and how) the match has ended. The HUD owns one and shows it.
class MatchState {
public:
    // Flag match lengths read from "MatchTime": the menu offers 120 to 600 s. Zero or less
    // (never set, or damaged) would end the match at its first second, so it means the
    // menu's default; anything above an hour is held there.
    static constexpr int kDefaultMatchTime = 180;
    static constexpr int kLongestMatchTime = 3600;
    // "PlayerCount": the player and up to five opponents.
    static constexpr int kMostPlayers = 6;
    static constexpr int kVsMates = 2;
    static constexpr int kVsOpponents = 3;
    static constexpr int kVsTimer = 250;

    ModeType modeType = ModeType::Durby;
    int SelectedLevel = 0;
    int PlayerCount = 0;
    int matchTime = 0;
    int localMatchTime = 0;
    bool gameTimeStart = false;
    float waitTime = 0;
    int minuts = 0, seconds = 0;
    int VSModeAICarCount = 0;
    int VSModeEnemyCarCount = 0;
    bool VSModeAllEnemydead = false;
    int LevelScore = 100;
    int FlagModeScore = 0;
    int VSModeScore = 0;
    std::vector<FlagResultStore> flagResultStore;
    int totalRockets = 0, totalShields = 0;
    bool shieldRaised = false; // a shield is up and not yet used up
    bool matchEnded = false;   // a win or a failure has begun
    bool matchFailed = false;  // ...and it was the failure

    int mode() const { return static_cast<int>(modeType); }

    // Set-up from the saved keys: mode, the level the match was built with, the player
    // count, and in VS the head counts.
    void setUp(int modeSelection, int level);
    // The timer and stock, when the match starts.
    void start();

    // One frame of the Flag timer; true when a second was counted (the display changes).
    bool tick(float deltaTime);
    bool timeIsUp() const { return localMatchTime <= 0; }
    // VS: true once, in the first frame with no opponent left.
    bool vsAllDown();
    // The time-over: stops the timer; in VS sets the score.
    void timeOver();
    // Flag: the results and the score from the player's flags and the opponents' records.
    void flagResults(int playerFlags, const std::vector<FlagResultStore>& opponents, int rows);

    // Whether the player's destruction loses the match. Not when the opponents it needed are
    // all destroyed already (Derby and Shooting: lastWaveCleared, the kill objective's last
    // wave; VS: no opponent left): the opponent destroyed first wins, and health reports the
    // player's destruction at the end of its physics step, so a mutual kill is a win.
    bool playerDestructionLoses(bool lastWaveCleared) const;

    // Ends the match; false when it has already ended (one ending per match).
    bool end(bool failed);

    // Stock rules: a rocket needs one in stock, a shield needs one in stock and none up;
    // neither once the match has ended.
    bool canFireRocket() const { return !matchEnded && totalRockets > 0; }
    bool canRaiseShield() const { return !matchEnded && totalShields > 0 && !shieldRaised; }
    void useRocket();
    void raiseShield() { shieldRaised = true; }
    // The raised shield has run out: it leaves the stock (once, and only if one was raised).
    void shieldEnded();
    void addRockets(int n);
    void addShields(int n);

    // The timer display for a number of seconds ("02:59").
    static std::string timerText(int secondsLeft);
    // Highest flag count first; equal counts keep their order.
    static void sortFlagResults(std::vector<FlagResultStore>& results);
};
