/*
 * Turns two saved choices into the public fields of a VS level: the chosen team's vehicle numbers
 * go into AiPlayerNumbers, and one arena's set of spawn points is copied into the seven general
 * ones. Both happen in awake, so whoever reads those fields has to run after it. The constructor
 * exposes the two number lists by name.
 */
#include "game/match/VSTypeLevelBaseHandler.h"

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/state/PrefStrings.h"

namespace {
const char* kSelectedTeam = "Vs_Selected_Team";
}

VSTypeLevelBaseHandler::VSTypeLevelBaseHandler() {
    // The lists are read when the field is asked for, not here, so a list shorter than three is no
    // error: its missing slots read as -1.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        exposeField("AiPlayerNumbers[" + n + "]", [this, i] {
            return engine::Value(i < static_cast<int>(AiPlayerNumbers.size()) ? AiPlayerNumbers[static_cast<size_t>(i)] : -1);
        });
        exposeField("enemyNumbers[" + n + "]", [this, i] {
            return engine::Value(i < static_cast<int>(enemyNumbers.size()) ? enemyNumbers[static_cast<size_t>(i)] : -1);
        });
    }
}

void VSTypeLevelBaseHandler::awake() {
    if (!vsTeam.empty()) {
        int team = engine::Prefs::getInt(kSelectedTeam, 0);
        if (team < 0 || team >= static_cast<int>(vsTeam.size())) {
            // A damaged or outdated save must not leave the player without team-mates.
            engine::Log::warning(std::string("VSTypeLevelBaseHandler: saved \"") + kSelectedTeam + "\" = " +
                                 std::to_string(team) + " is out of range (0 to " + std::to_string(vsTeam.size() - 1) +
                                 "); using 0");
            team = 0;
        }
        const std::vector<int>& cars = vsTeam[static_cast<size_t>(team)].vsTeamCar;
        // The shorter list ends the copy: a team of two cars replaces the first two numbers and
        // leaves the third at its earlier value.
        for (size_t i = 0; i < AiPlayerNumbers.size() && i < cars.size(); ++i) AiPlayerNumbers[i] = cars[i];
    }

    // Arenas 0 and 1 share one set of points. A number other than 0, 1 or 2 leaves the seven
    // general points as they were.
    const int arena = engine::Prefs::getInt(PrefStrings::EnvironmentSelection, 0);
    if (arena == 0 || arena == 1) {
        PlayerPos = Env1and2PlayerPos;
        aiPlayerPos1 = Env1and2aiPlayerPos1;
        aiPlayerPos2 = Env1and2aiPlayerPos2;
        aiPlayerPos3 = Env1and2aiPlayerPos3;
        enemyPos1 = Env1and2enemyPos1;
        enemyPos2 = Env1and2enemyPos2;
        enemyPos3 = Env1and2enemyPos3;
    } else if (arena == 2) {
        PlayerPos = Env3PlayerPos;
        aiPlayerPos1 = Env3aiPlayerPos1;
        aiPlayerPos2 = Env3aiPlayerPos2;
        aiPlayerPos3 = Env3aiPlayerPos3;
        enemyPos1 = Env3enemyPos1;
        enemyPos2 = Env3enemyPos2;
        enemyPos3 = Env3enemyPos3;
    }
}
