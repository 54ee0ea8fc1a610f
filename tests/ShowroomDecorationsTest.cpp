// The showroom's small pieces: optional parts, the flipping banner, the turntable, the
// drive-by and the simple vehicle picker with its own coin balance.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/SkinTexture.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/BusSelection.h"
#include "game/menu/carselection.h"
#include "game/menu/changesprites.h"
#include "game/menu/customization.h"
#include "game/menu/rotateBikeMenu.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// Checks the showroom's components one at a time: part visibility, the banner, the turntable, the
// drive-by and the vehicle picker. The Parts, DriveBy and Picker helpers each own a Runtime, build
// a complete scene in their constructor and run one frame, so the components have started when a
// test gets them. Saved settings are the input and much of the output, which is why tests write
// them before constructing a helper and read them back afterwards. Timed behaviour is checked just
// before and just after the moment it is due.
struct GameSounds : support::OperationRecorder {
    DERBY_COMPONENT(GameSounds)
public:
    // ButtonClick is the operation whose calls are recorded, and the picker tests count them to
    // see when a sound was asked for.
    GameSounds() : OperationRecorder({"ButtonClick"}) {}
};

using ShowroomDecorationsTest = support::GameSceneTest;

// --- Optional parts

struct Parts {
    Runtime rt;
    std::vector<GameObject*> intact, broken;
    customization* parts = nullptr;
    Parts(int intactCount, int brokenCount, bool forenemy = false, bool forgameplay = false) {
        rt.build([&] {
            GameObject& car = GameObject::create("Car");
            parts = &car.addComponent<customization>();
            parts->forenemy = forenemy;
            parts->forgameplay = forgameplay;
            for (int i = 0; i < intactCount; ++i) {
                intact.push_back(&GameObject::create("Part" + std::to_string(i), &car.transform()));
                // The component gets its own reference while the test keeps a plain pointer at the
                // same index, so shown(i) looks at the same part the component handles as number
                // i.
                parts->notdestroy_parts.emplace_back(*intact.back());
            }
            for (int i = 0; i < brokenCount; ++i) {
                broken.push_back(&GameObject::create("Broken" + std::to_string(i), &car.transform()));
                parts->destroy_parts.emplace_back(*broken.back());
            }
        });
        // The component reads the saved keys and shows or hides the parts by the end of this
        // frame. Keys saved after construction come too late.
        rt.runFrames(1);
    }
    bool shown(int i) const { return intact[static_cast<size_t>(i)]->activeSelf(); }
    bool brokenShown(int i) const { return broken[static_cast<size_t>(i)]->activeSelf(); }
};

TEST_F(ShowroomDecorationsTest, PartsWithoutSavedKeysAreAllHidden) {
    Parts p(3, 3);
    // The flag was passed as false and has become true, because a missing showparts key counts as
    // 0.
    EXPECT_TRUE(p.parts->forgameplay);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(p.shown(i));
        EXPECT_FALSE(p.brokenShown(i));
    }
}

TEST_F(ShowroomDecorationsTest, ShowPartsKeyDecidesWhetherTheVehiclesOwnPartsCount) {
    // A value of 0, or no key, turns forgameplay on and 1 turns it off. Other numbers, such as 7
    // or -1, leave the value set in the scene.
    struct Case { int showparts; bool set; bool sceneValue; bool forgameplay; };
    for (Case c : {Case{0, false, false, true}, Case{0, true, false, true}, Case{1, true, true, false},
                   Case{7, true, true, true}, Case{7, true, false, false}, Case{-1, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "showparts " << c.showparts << " set " << c.set << " scene " << c.sceneValue);
        Prefs::resetForTests();
        if (c.set) Prefs::setInt("showparts", c.showparts);
        Parts p(1, 1, false, c.sceneValue);
        EXPECT_EQ(p.parts->forgameplay, c.forgameplay);
    }
}

TEST_F(ShowroomDecorationsTest, BoughtPartsShowInBothVersionsForTheSelectedVehicle) {
    Prefs::setInt("SelectedBus", 3);
    // The key joins the part number and the vehicle number without a separator, part first. Part 1
    // of vehicle 3 is therefore buy_parts13, not buy_parts31.
    Prefs::setInt("buy_parts13", 1); // part 1 of vehicle 3
    Prefs::setInt("buy_parts03", 2); // not 1: not bought
    Prefs::setInt("buy_parts24", 1); // another vehicle's
    Parts p(3, 3);
    // Despite its name, car_count holds the index of the selected vehicle.
    EXPECT_EQ(p.parts->car_count, 3);
    EXPECT_FALSE(p.shown(0));
    EXPECT_TRUE(p.shown(1));
    EXPECT_TRUE(p.brokenShown(1));
    EXPECT_FALSE(p.shown(2));
}

TEST_F(ShowroomDecorationsTest, OpponentPartsFollowTheirOwnKeys) {
    Prefs::setInt("showparts", 1); // the vehicle's own parts do not count
    // An opponent's key carries only the part number, with no vehicle number. The ordinary key for
    // the same part is set to 0 below, so the part can only show because of this one.
    Prefs::setInt("buy_parts_enemy0", 1);
    Prefs::setInt("buy_parts00", 0);
    Parts p(2, 2, /*forenemy=*/true);
    EXPECT_TRUE(p.shown(0));
    EXPECT_TRUE(p.brokenShown(0));
    EXPECT_FALSE(p.shown(1));
}

TEST_F(ShowroomDecorationsTest, AnySavedVehicleIndexOnlyNamesAKey) {
    for (int saved : {999, -5, INT_MAX}) {
        SCOPED_TRACE(saved);
        Prefs::resetForTests();
        Prefs::setInt("SelectedBus", saved);
        // The index is only turned into text, giving keys such as buy_parts0999 or buy_parts0-5.
        // It never selects from a list, so values far outside the row do no harm.
        Prefs::setInt("buy_parts0" + std::to_string(saved), 1);
        Parts p(2, 2);
        EXPECT_EQ(p.parts->car_count, saved);
        EXPECT_TRUE(p.shown(0));
        EXPECT_FALSE(p.shown(1));
    }
}

TEST_F(ShowroomDecorationsTest, UnequalPartListsAreWarnedAboutAndNeverReadPastTheirEnd) {
    support::LogCapture log;
    // No vehicle is saved, so the index is 0 and this key means part 1 of vehicle 0. That part has
    // an intact object but no entry in the broken list, which holds only index 0.
    Prefs::setInt("buy_parts10", 1);
    Parts p(3, 1);
    EXPECT_EQ(log.count(LogLevel::Warning, "3 intact parts but 1 breakable"), 1);
    EXPECT_FALSE(p.shown(0));
    EXPECT_FALSE(p.brokenShown(0));
    EXPECT_TRUE(p.shown(1)); // its breakable version is missing; the intact one still counts
    EXPECT_FALSE(p.shown(2));
}

// --- Banner

TEST_F(ShowroomDecorationsTest, BannerFlipsBetweenItsTwoPicturesEveryDelay) {
    Runtime rt;
    // The test and the component share this material, so the flips can be read straight from it.
    auto material = std::make_shared<Material>();
    // The pictures are compared as pointers, so they have to be two separate objects.
    auto one = SkinTexture::make(Color::white(), 0, 4), two = SkinTexture::make(Color::white(), 1, 4);
    material->setMainTexture(one);
    rt.build([&] {
        auto& flip = GameObject::create("Banner").addComponent<changesprites>();
        flip.banner_material = material;
        flip.one = one;
        flip.two = two;
    });
    rt.setFrameDelta(0.05f);
    struct Step { double until; std::shared_ptr<SkinTexture> shows; };
    double now = 0;
    // The flips are due at 1.5, 3.0 and 4.5 s, and each is checked 0.1 s before and after. With
    // frames of 0.05 s that margin is two frames.
    for (const Step& s : {Step{1.4, one}, Step{1.6, two}, Step{2.9, two}, Step{3.1, one}, Step{4.4, one}, Step{4.6, two}}) {
        // The table holds times since the start, but advance takes a duration. Going from 1.4 to
        // 1.6 advances by 0.2 s.
        rt.advance(s.until - now);
        now = s.until;
        EXPECT_EQ(material->mainTexture, s.shows) << "at " << s.until << " s";
    }
}

TEST_F(ShowroomDecorationsTest, BannerWithoutAMaterialOrDelayNeitherCrashesNorHangs) {
    Runtime rt;
    auto material = std::make_shared<Material>();
    auto one = SkinTexture::make(Color::white(), 0, 4), two = SkinTexture::make(Color::white(), 1, 4);
    rt.build([&] {
        GameObject::create("Bare").addComponent<changesprites>();
        auto& fast = GameObject::create("Fast").addComponent<changesprites>();
        // With no delay a flip is due at once every time, so the component must still give up
        // control once a frame or the frame would never end.
        fast.delay = 0;
        fast.banner_material = material;
        fast.one = one;
        fast.two = two;
    });
    rt.runFrames(1);
    rt.runFrames(1);
    EXPECT_EQ(material->mainTexture, two); // one flip a frame
    rt.runFrames(1);
    EXPECT_EQ(material->mainTexture, one);
}

// --- Turntable

TEST_F(ShowroomDecorationsTest, TurntableAxisAndDirection) {
    struct Case { const char* what; bool xx, yy, zz, forword, reverse; Vector3 euler; };
    // 50 degrees a second over 10 physics steps of 0.02 s: 10 degrees.
    const Case cases[] = {
        {"y forward", false, true, false, true, false, {0, -10, 0}},
        {"y reverse", false, true, false, false, true, {0, 10, 0}},
        {"both directions: forward wins", false, true, false, true, true, {0, -10, 0}},
        {"no direction", false, true, false, false, false, {0, 0, 0}},
        {"x and y: x wins", true, true, false, true, false, {-10, 0, 0}},
        {"z reverse", false, false, true, false, true, {0, 0, 10}},
        {"no axis", false, false, false, true, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt;
        GameObject* table = nullptr;
        rt.build([&] {
            table = &GameObject::create("Turntable");
            // With this starting angle, a turn about the table's own x or z axis ends up different
            // from one about the world's axis.
            table->transform().setRotation(Quaternion::euler(0, 30, 0)); // its own axes, not the world's
            auto& spin = table->addComponent<rotateBikeMenu>();
            spin.xx = c.xx, spin.yy = c.yy, spin.zz = c.zz, spin.forword = c.forword, spin.reverse = c.reverse;
        });
        // The frame is as long as a physics step, so ten frames give the ten steps the angles are
        // worked out for.
        rt.setFrameDelta(0.02f);
        rt.runFrames(10);
        // The turn is multiplied on the right, which applies it in the table's own axes. Swapping
        // the factors would describe a turn about the world's axes.
        const Quaternion expected = Quaternion::euler(0, 30, 0) * Quaternion::euler(c.euler);
        // Rotated points are compared because a quaternion and its negative describe the same
        // rotation. The probe lies on none of the three axes, so a turn about any of them moves
        // it.
        const Vector3 probe{1, 2, 3};
        const Vector3 got = table->transform().rotation() * probe, want = expected * probe;
        EXPECT_NEAR(got.x, want.x, 1e-3);
        EXPECT_NEAR(got.y, want.y, 1e-3);
        EXPECT_NEAR(got.z, want.z, 1e-3);
    }
}

// --- Drive-by

struct DriveBy {
    Runtime rt;
    GameObject *zone = nullptr, *start = nullptr, *end = nullptr;
    std::vector<GameObject*> cars;
    carselection* drive = nullptr;
    explicit DriveBy(int vehicles) {
        rt.build([&] {
            GameObject& o = GameObject::create("DriveBy");
            drive = &o.addComponent<carselection>();
            zone = &GameObject::create("BrakeZone");
            start = &GameObject::create("Start");
            end = &GameObject::create("End");
            // The start stays at z = 0 and the end is at 40, so zoneZ() alone tells which of the
            // two the brake zone was moved to.
            end->transform().setPosition({0, 0, 40});
            drive->brakezone = zone;
            drive->startposition = start;
            drive->endpoistion = end;
            for (int i = 0; i < vehicles; ++i) {
                cars.push_back(&GameObject::create("Car" + std::to_string(i)));
                // The second car starts hidden, so its appearance can be seen as the work of the
                // drive-by.
                if (i == 1) cars.back()->setActive(false);
                drive->vehicles.emplace_back(*cars.back());
            }
        });
        rt.setFrameDelta(0.05f);
        rt.runFrames(1);
    }
    float zoneZ() const { return zone->transform().position().z; }
};

TEST_F(ShowroomDecorationsTest, DriveByShowsTheNextCarAfterOneSecondAndResetsTwoSecondsLater) {
    DriveBy d(2);
    // The zone is put at neither end, so both the move to 40 and the later reset to 0 are visible.
    d.zone->transform().setPosition({0, 0, 5});
    d.drive->NextVehicle();
    EXPECT_FLOAT_EQ(d.zoneZ(), 40);
    // The advances add up to 0.9, 1.1, 2.8 and 3.1 s. They bracket the car change at 1 s and the
    // reset at 3 s.
    d.rt.advance(0.9);
    EXPECT_FALSE(d.cars[1]->activeSelf());
    d.rt.advance(0.2);
    EXPECT_TRUE(d.cars[1]->activeSelf());
    d.rt.advance(1.7); // 2.8 s
    EXPECT_FLOAT_EQ(d.zoneZ(), 40);
    EXPECT_TRUE(d.cars[0]->activeSelf());
    d.rt.advance(0.3);
    EXPECT_FLOAT_EQ(d.zoneZ(), 0);
    EXPECT_FALSE(d.cars[0]->activeSelf());
}

TEST_F(ShowroomDecorationsTest, DriveByWithFewerThanTwoVehiclesRunsWhatItHas) {
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        // The log capture is set up before the scene, so it also catches a warning given while the
        // component starts. Each count gets a new one, so the total below belongs to a single
        // drive-by.
        support::LogCapture log;
        DriveBy d(n);
        d.drive->NextVehicle();
        d.drive->NextVehicle();
        // 3.2 s is past the 3 s a run takes, so the reset has happened even with vehicles missing.
        d.rt.advance(3.2);
        EXPECT_FLOAT_EQ(d.zoneZ(), 0);
        // With no vehicles the list is empty, and reading its first entry would be out of bounds.
        if (n == 1) {
            EXPECT_FALSE(d.cars[0]->activeSelf());
        }
        EXPECT_EQ(log.count(LogLevel::Warning, "needs two vehicles"), 1); // once, not per press
    }
}

TEST_F(ShowroomDecorationsTest, DriveByIsReachedByName) {
    DriveBy d(2);
    EXPECT_TRUE(d.drive->callOperation("NextVehicle"));
    EXPECT_FLOAT_EQ(d.zoneZ(), 40);
}

// --- Simple picker

struct Picker {
    Runtime rt;
    BusSelection* bus = nullptr;
    GameSounds* sounds = nullptr;
    Text* coins = nullptr;
    Image* soundImage = nullptr;
    GameObject *blackOut = nullptr, *env = nullptr, *spin = nullptr, *levels = nullptr, *menu = nullptr,
               *rotation = nullptr, *vehicles3d = nullptr, *lock1 = nullptr, *lock2 = nullptr;
    std::vector<GameObject*> frames, pictures;
    Picker() {
        rt.build([&] {
            auto make = [](const char* name, bool active) {
                GameObject& o = GameObject::create(name);
                o.setActive(active);
                return &o;
            };
            GameObject& picker = GameObject::create("Picker");
            bus = &picker.addComponent<BusSelection>();
            sounds = &GameObject::create("Sounds").addComponent<GameSounds>();
            bus->GameSounds = &sounds->gameObject();
            // Most of these objects begin in the state opposite to the one a test expects later.
            // Env, Spin and Levels start shown and must be hidden, while Rotation starts hidden
            // and must be shown.
            bus->BlackOut = blackOut = make("BlackOut", false);
            bus->EnvSelection = env = make("Env", true);
            bus->LoadingSpin = spin = make("Spin", true);
            bus->LevelSelection = levels = make("Levels", true);
            bus->MainMenu = menu = make("Menu", false);
            bus->RotationObj = rotation = make("Rotation", false);
            bus->VehicleSelection3D = vehicles3d = make("Vehicles3D", true);
            for (GameObject** lock : {&lock1, &lock2}) {
                *lock = make("Lock", true);
                // Each lock has one child, because a purchase is judged by that icon.
                // lockIconShown() reads child 0, so the icon has to stay the first child.
                GameObject::create("Icon", &(*lock)->transform());
            }
            bus->LockBus1 = lock1;
            bus->LockBus2 = lock2;
            GameObject& total = GameObject::create("Coins");
            coins = &total.addComponent<Text>();
            bus->TotalCoins = coins;
            GameObject& sound = GameObject::create("SoundButton");
            soundImage = &sound.addComponent<Image>();
            bus->SoundImage = &sound;
            // Three frames and three pictures make 0 to 2 the valid vehicle numbers, which the
            // selection tests rely on.
            for (int i = 0; i < 3; ++i) {
                frames.push_back(make("Frame", true));
                bus->images.emplace_back(*frames.back());
                pictures.push_back(make("Picture", true));
                pictures.back()->addComponent<Image>();
                bus->Buss.emplace_back(*pictures.back());
            }
        });
        // The picker reads the balance and sets up the scene in this frame, so a test must save
        // its balance first.
        rt.runFrames(1);
    }
    bool lockIconShown(GameObject* lock) const { return lock->transform().children()[0]->gameObject().activeSelf(); }
    int clicks() const { return sounds->count("ButtonClick"); }
};

TEST_F(ShowroomDecorationsTest, PickerStartShowsItsBalanceAndSetsTheScene) {
    Prefs::setInt("BusTotalCoins", 250);
    Prefs::setInt("SelectedEnv", 2);
    Picker p;
    EXPECT_FALSE(p.levels->activeSelf());
    // The saved environment was 2, so this shows that starting the picker puts the choice back to
    // 0.
    EXPECT_EQ(Prefs::getInt("SelectedEnv"), 0);
    EXPECT_FALSE(p.spin->activeSelf());
    EXPECT_EQ(p.bus->totalCoinsCount, 250);
    EXPECT_EQ(p.coins->text, "250");
    EXPECT_TRUE(p.rotation->activeSelf());
    EXPECT_FALSE(p.env->activeSelf());
    EXPECT_FALSE(p.soundImage->enabled());
    EXPECT_EQ(p.clicks(), 0);
}

TEST_F(ShowroomDecorationsTest, PickerPurchaseAgainstItsBalance) {
    struct Case { int balance; int price; bool bought; int left; };
    const Case cases[] = {
        {100, 150, false, 100}, // short: nothing changes
        {149, 150, false, 149},
        {150, 150, true, 0},    // exactly the price
        {151, 150, true, 1},
        {0, 0, true, 0},        // what nothing writes the balance for: free ones only
        {INT_MAX, -1, false, INT_MAX}, // a negative price would pay out, past the int range
        {5, INT_MIN, false, 5},
    };
    for (bool second : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (second ? "bus 2" : "bus 1") << " balance " << c.balance << " price " << c.price);
            Prefs::resetForTests();
            Prefs::setInt("BusTotalCoins", c.balance);
            // A new picker is built for each case because the balance is read at the start and a
            // purchase changes both the scene and the saved keys.
            Picker p;
            GameObject* lock = second ? p.lock2 : p.lock1;
            const std::string key = second ? "LockBus2" : "LockBus1";
            if (second) p.bus->PurchaseBus2(c.price);
            else p.bus->PurchaseBus1(c.price);
            EXPECT_EQ(p.clicks(), 1); // sent even when refused
            EXPECT_EQ(Prefs::getInt(key), c.bought ? 1 : 0);
            // The other vehicle's key must stay untouched, which would catch the two purchase
            // methods sharing one key.
            EXPECT_EQ(Prefs::getInt(second ? "LockBus1" : "LockBus2"), 0);
            EXPECT_EQ(Prefs::getInt("BusTotalCoins"), c.left);
            // The balance exists as a saved number, a field and a text, and all three have to
            // agree after a purchase and after a refusal.
            EXPECT_EQ(p.bus->totalCoinsCount, c.left);
            EXPECT_EQ(p.lockIconShown(lock), !c.bought);
            EXPECT_EQ(p.blackOut->activeSelf(), c.bought);
            EXPECT_EQ(p.coins->text, std::to_string(c.left));
        }
    }
}

TEST_F(ShowroomDecorationsTest, PickerReadsADamagedBalanceAsNone) {
    support::LogCapture log;
    Prefs::setInt("BusTotalCoins", -40);
    Picker p;
    EXPECT_EQ(p.bus->totalCoinsCount, 0);
    EXPECT_EQ(p.coins->text, "0");
    // A free purchase succeeds with a balance of 0 and saves what is left. The stored -40 is
    // replaced by 0 - 0 = 0.
    p.bus->PurchaseBus1(0);
    EXPECT_EQ(Prefs::getInt("BusTotalCoins"), 0);
    EXPECT_GE(log.count(LogLevel::Warning, "BusTotalCoins"), 1);
}

TEST_F(ShowroomDecorationsTest, PickerChoiceIsStoredAndMarked) {
    Picker p;
    // This call only stores the number. The frames and pictures follow when ResetImages and
    // ResetBuss read it, and none of the three asks for a click sound.
    p.bus->SelectBusNum(2);
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 2);
    EXPECT_EQ(p.clicks(), 0);
    p.bus->ResetImages();
    EXPECT_EQ(p.clicks(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.frames[static_cast<size_t>(i)]->activeSelf(), i == 2);
    p.bus->ResetBuss();
    for (int i = 0; i < 3; ++i) {
        const Color c = p.pictures[static_cast<size_t>(i)]->getComponent<Image>()->color;
        // The chosen picture keeps full brightness and the others are dimmed to half. Only the red
        // channel is compared.
        EXPECT_FLOAT_EQ(c.r, i == 2 ? 1.0f : 0.5f);
    }
    p.bus->SelectBusNum(0);
    // SelectBus does the click and the frame update in one call, so frame 0 is marked here without
    // ResetImages.
    p.bus->SelectBus();
    EXPECT_EQ(p.clicks(), 1);
    EXPECT_TRUE(p.frames[0]->activeSelf());
    EXPECT_FALSE(p.frames[2]->activeSelf());
}

TEST_F(ShowroomDecorationsTest, PickerNeverStoresAVehicleItsRowLacks) {
    support::LogCapture log;
    Prefs::setInt("SelectedBus", 1);
    Picker p;
    // The row holds three vehicles, so 3 is the first number past its end. Each refused number
    // gives its own warning, hence the count of three.
    for (int bad : {3, -1, INT_MAX}) p.bus->SelectBusNum(bad);
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, "SelectedBus kept"), 3);
}

TEST_F(ShowroomDecorationsTest, PickerPlayAndClose) {
    {
        Picker p;
        // Playing hides the picker's own object, so closing is tried on a second picker in its own
        // scope. Rotation stays on after playing but is switched off by closing.
        p.bus->PlayClick();
        EXPECT_EQ(p.clicks(), 1);
        EXPECT_TRUE(p.rotation->activeSelf());
        EXPECT_TRUE(p.env->activeSelf());
        EXPECT_FALSE(p.vehicles3d->activeSelf());
        EXPECT_FALSE(p.bus->gameObject().activeSelf());
    }
    {
        Picker p;
        p.bus->Close();
        EXPECT_EQ(p.clicks(), 1);
        EXPECT_TRUE(p.blackOut->activeSelf());
        EXPECT_FALSE(p.env->activeSelf());
        EXPECT_FALSE(p.rotation->activeSelf());
        EXPECT_FALSE(p.bus->gameObject().activeSelf());
        EXPECT_TRUE(p.menu->activeSelf());
        EXPECT_TRUE(p.soundImage->enabled());
    }
}

TEST_F(ShowroomDecorationsTest, PickerButtonsAreReachedByName) {
    Prefs::setInt("BusTotalCoins", 10);
    Picker p;
    EXPECT_TRUE(p.bus->callOperation("SelectBusNum", {Value(1)}));
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 1);
    // The price equals the saved balance of 10, so the purchase goes through, and the stored lock
    // key shows that the number reached the method.
    EXPECT_TRUE(p.bus->callOperation("PurchaseBus2", {Value(10)}));
    EXPECT_EQ(Prefs::getInt("LockBus2"), 1);
    // These are only looked up, not called, because running them would change the scene, and Close
    // would hide the picker.
    for (const char* op : {"SelectBus", "ResetImages", "ResetBuss", "PurchaseBus1", "PlayClick", "Close"})
        EXPECT_TRUE(p.bus->hasOperation(op)) << op;
}

} // namespace
