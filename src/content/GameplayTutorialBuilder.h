#pragma once

class TutorialGamePlay;

// The match's driving lesson: a root drawn over the HUD holding four hint windows (above
// the pedals they teach, in the players' own key names) and a closing text. Call inside the
// match's build, after the HUD.
struct GameplayTutorialBuilder {
    static TutorialGamePlay& build();
};
