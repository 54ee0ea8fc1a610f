// The runtime model the game's components rely on: hook order, activation, removal,
// finding, time scale, scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

// Pins down the runtime behaviour that components build on, by stepping a Runtime by hand and
// comparing the hooks that ran with an exact expected list. Recorder and Enabler append to the log
// this pointer names; the RuntimeTest fixture aims it at its own vector for one test and resets it
// to null afterwards, which is why writers check it first. Counter keeps totals where order does
// not matter. Tests usually clear the log after their setup, so that a comparison covers just the
// step being tested. Later tests check lookups, time, scene loads, transforms, random numbers and
// logging through returned values.
std::vector<std::string>* gEvents = nullptr;

struct Recorder : Component {
    DERBY_COMPONENT(Recorder)
public:
    // Goes in front of each event. Outside a deferred build, awake and onEnable run inside
    // addComponent, before the caller can set a label, so they are logged under the default "r".
    std::string label = "r";
    void note(const std::string& e) { if (gEvents) gEvents->push_back(label + ":" + e); }
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
};

struct Counter : Component {
    DERBY_COMPONENT(Counter)
public:
    int updates = 0, fixed = 0;
    void update() override { ++updates; }
    void fixedUpdate() override { ++fixed; }
};

// Has no hooks of its own; it gives tests a component on which to schedule calls or expose
// messages.
struct Plain : Component {
    DERBY_COMPONENT(Plain)
};

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { gEvents = &events; }
    void TearDown() override { gEvents = nullptr; }
    // Outlives the Runtime each test holds as a local, so hooks that run while that Runtime goes
    // away still have a vector to write to.
    std::vector<std::string> events;
};

TEST_F(RuntimeTest, HooksRunInFrameOrder) {
    Runtime rt;
    GameObject& o = GameObject::create("o");
    o.addComponent<Recorder>();
    ASSERT_EQ(events, (std::vector<std::string>{"r:awake", "r:onEnable"}));
    events.clear();
    rt.frame(0.021f); // exactly one fixed step
    EXPECT_EQ(events, (std::vector<std::string>{"r:start", "r:fixedUpdate", "r:update", "r:lateUpdate"}));
    events.clear();
    rt.destroy(o);
    EXPECT_TRUE(events.empty()) << "removal waits for the end of the frame";
    // The 0.001 s left over from the first frame plus this 0.001 s is far short of another fixed
    // step, so no fixedUpdate appears. The object still gets its update and lateUpdate before it
    // is taken down.
    rt.frame(0.001f);
    EXPECT_EQ(events, (std::vector<std::string>{"r:update", "r:lateUpdate", "r:onDisable", "r:onDestroy"}));
}

TEST_F(RuntimeTest, BuildDefersAwakeUntilFieldsAreSet) {
    Runtime rt;
    // Hooks are held back until the lambda returns. The log is still empty inside it, and awake
    // then sees the label "set" instead of the default.
    rt.build([&] {
        auto& r = GameObject::create("o").addComponent<Recorder>();
        EXPECT_TRUE(events.empty());
        r.label = "set";
    });
    EXPECT_EQ(events, (std::vector<std::string>{"set:awake", "set:onEnable"}));
}

TEST_F(RuntimeTest, InactiveObjectAwakesWhenFirstActivated) {
    Runtime rt;
    GameObject& parent = GameObject::create("p");
    GameObject& child = GameObject::create("c", &parent.transform());
    // Only the parent is switched off. The child's own flag is untouched, yet it counts as
    // inactive and its new component stays asleep until the parent comes back.
    parent.setActive(false);
    child.addComponent<Recorder>();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    parent.setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"r:awake", "r:onEnable"}));
    events.clear();
    // The log was cleared after the first activation, so this list holds onDisable alone: going
    // inactive does not tear the component down.
    parent.setActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"r:onDisable"}));
}

TEST_F(RuntimeTest, DisabledComponentGetsNoUpdatesAndStartWaits) {
    Runtime rt;
    auto& c = GameObject::create("o").addComponent<Counter>();
    c.setEnabled(false);
    rt.runFrames(10);
    EXPECT_EQ(c.updates, 0);
    EXPECT_EQ(c.fixed, 0);
    EXPECT_FALSE(c.started());
    c.setEnabled(true);
    rt.runFrames(3);
    EXPECT_TRUE(c.started());
    // Three frames give three updates, so the delayed start happens in the same frame as the first
    // update and costs no frame.
    EXPECT_EQ(c.updates, 3);
}

// Waiting components are only looked at again when something changed for them; they must
// still start in creation order, before their first update.
TEST_F(RuntimeTest, LateStartersStartBeforeTheirFirstUpdateInCreationOrder) {
    Runtime rt;
    auto& a = GameObject::create("a").addComponent<Recorder>();
    a.label = "a";
    a.setEnabled(false);
    GameObject& ob = GameObject::create("b");
    ob.setActive(false);
    // The object is already inactive here, so awake has not run and the label is in place before
    // the first hook.
    ob.addComponent<Recorder>().label = "b";
    auto& c = GameObject::create("c").addComponent<Recorder>();
    c.label = "c";
    auto& d = GameObject::create("d").addComponent<Recorder>();
    d.label = "d";
    d.setEnabled(false);
    // Lets c start and leaves a, b and d waiting over several frames, so the later frame tests
    // components that were passed over before, not fresh ones.
    rt.runFrames(3);
    EXPECT_FALSE(a.started());
    events.clear();
    ob.setActive(true);  // b is made ready first,
    a.setEnabled(true);  // a second: they still start a, then b
    d.setEnabled(true);  // enabled and disabled again: still waits
    d.setEnabled(false);
    events.clear();
    rt.frame(0.001f); // no fixed step
    // Update order also follows creation: a and b come before c although c has been running for
    // three frames. There is no c:start because c started earlier.
    EXPECT_EQ(events, (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "c:update",
                                                "a:lateUpdate", "b:lateUpdate", "c:lateUpdate"}));
    EXPECT_FALSE(d.started());
    d.setEnabled(true);
    events.clear();
    rt.frame(0.001f);
    // Enabling d at last starts it at the front of the frame, ahead of the updates of a, b and c.
    EXPECT_EQ(events.front(), "d:start");
}

struct Enabler : Component {
    DERBY_COMPONENT(Enabler)
public:
    // Not owned, and start uses it without a null check, so it must be set before the first frame
    // in which this component is enabled.
    Component* target = nullptr;
    void start() override {
        if (gEvents) gEvents->push_back("e:start");
        target->setEnabled(true);
    }
    void fixedUpdate() override { if (gEvents) gEvents->push_back("e:fixedUpdate"); }
};

// A start that enables another component: one created later starts in the same pass, one
// created earlier (already passed over) in the frame's second pass, after the fixed steps.
TEST_F(RuntimeTest, StartThatEnablesAnotherKeepsThePassOrder) {
    struct Case {
        bool targetFirst;
        std::vector<std::string> expected;
    };
    // With the target created last, t starts in the pass that is still running and gets the fixed
    // step. With the target created first, that pass has already gone by it, so t misses the fixed
    // step but still starts before its first update.
    const Case cases[] = {
        {false, {"e:start", "t:onEnable", "t:start", "e:fixedUpdate", "t:fixedUpdate", "t:update", "t:lateUpdate"}},
        {true, {"e:start", "t:onEnable", "e:fixedUpdate", "t:start", "t:update", "t:lateUpdate"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.targetFirst ? "target created first" : "target created last");
        events.clear();
        Runtime rt;
        Recorder* t = nullptr;
        auto makeTarget = [&] {
            t = &GameObject::create("t").addComponent<Recorder>();
            t->label = "t";
            t->setEnabled(false);
        };
        if (k.targetFirst) makeTarget();
        auto& e = GameObject::create("e").addComponent<Enabler>();
        if (!k.targetFirst) makeTarget();
        e.target = t;
        // Park the target first, so it waits outside the queue.
        e.setEnabled(false);
        rt.frame(0.001f);
        // Start has not run yet, because e was disabled for the frame before; it runs in the
        // measured frame and enables the target there.
        e.setEnabled(true);
        events.clear();
        rt.frame(0.021f); // exactly one fixed step
        EXPECT_EQ(events, k.expected);
    }
}

TEST_F(RuntimeTest, RemovedObjectsReadEmptyAfterTheFrame) {
    Runtime rt;
    GameObject& o = GameObject::create("o");
    GameObject& child = GameObject::create("child", &o.transform());
    Counter& c = child.addComponent<Counter>();
    // Three handles, to the object, its child and the child's component, show that one destroy
    // call empties all of them together at the end of the frame.
    Ref<GameObject> ro(o), rc(child);
    Ref<Counter> rcomp(c);
    rt.destroy(o);
    EXPECT_TRUE(ro) << "still there until the end of the frame";
    rt.runFrames(1);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rc) << "children go with their parent";
    EXPECT_FALSE(rcomp);
    EXPECT_EQ(rt.objectCount(), 0u);
}

TEST_F(RuntimeTest, DelayedDestroyWaitsScaledTime) {
    Runtime rt;
    GameObject& o = GameObject::create("o");
    Ref<GameObject> r(o);
    rt.destroy(o, 1.0f);
    // The scale changes after the delay was set, yet still counts: the delay is measured in game
    // time as it passes, not turned into a real-time deadline at the call.
    Time::setTimeScale(0.5f);
    rt.advance(1.5); // 0.75 s of game time
    EXPECT_TRUE(r);
    rt.advance(0.6); // 1.05 s
    EXPECT_FALSE(r);
}

TEST_F(RuntimeTest, FindingSeesOnlyActiveObjectsInCreationOrder) {
    Runtime rt;
    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i) {
        GameObject& o = GameObject::create("e" + std::to_string(i));
        o.setTag("Enemy");
        made.push_back(&o);
    }
    made[0]->setActive(false);
    made[3]->setTag("Player");
    made[4]->setTag("Enemy"); // unchanged tag keeps its place
    made[5]->setTag("Player");
    made[5]->setTag("Enemy"); // re-tagged: goes back to its creation place, not the end
    // Of the six, 0 is inactive and 3 is now a Player, which leaves 1, 2, 4 and 5. Moving 5 away
    // and back must not change its place.
    auto all = rt.findAllWithTag("Enemy");
    EXPECT_EQ(all, (std::vector<GameObject*>{made[1], made[2], made[4], made[5]}));
    EXPECT_EQ(rt.findWithTag("Enemy"), made[1]);
    EXPECT_EQ(rt.findWithTag("Player"), made[3]);
    EXPECT_EQ(rt.findWithTag("Nothing"), nullptr);

    made[2]->addComponent<Counter>();
    // Added to an earlier object, but that object is inactive, so the plain searches pass over it
    // and only the search with true counts both.
    made[0]->addComponent<Counter>();
    EXPECT_EQ(rt.findObjectOfType<Counter>(), made[2]->getComponent<Counter>()) << "inactive one skipped";
    EXPECT_EQ(rt.findObjectsOfType<Counter>().size(), 1u);
    EXPECT_EQ(rt.findObjectsOfType<Counter>(true).size(), 2u);
}

TEST_F(RuntimeTest, FindByPathAndComponentsInHierarchy) {
    Runtime rt;
    GameObject& canvas = GameObject::create("Canvas");
    GameObject& panel = GameObject::create("Panel", &canvas.transform());
    GameObject& button = GameObject::create("Play", &panel.transform());
    button.addComponent<Counter>();
    EXPECT_EQ(rt.find("Canvas/Panel/Play"), &button);
    // A bare name matches an object at any depth here, while a name with slashes is followed from
    // the root.
    EXPECT_EQ(rt.find("Play"), &button);
    EXPECT_EQ(rt.find("Canvas/Nope"), nullptr);
    EXPECT_EQ(button.path(), "Canvas/Panel/Play");
    EXPECT_EQ(canvas.getComponentInChildren<Counter>(), button.getComponent<Counter>());
    // The search upward begins at the object itself, so the button finds its own component.
    EXPECT_EQ(button.getComponentInParent<Counter>(), button.getComponent<Counter>());
    // Switching off the middle object hides the button below it from the path search and from the
    // default child search, though the button's own flag is still on.
    panel.setActive(false);
    EXPECT_EQ(canvas.getComponentInChildren<Counter>(), nullptr);
    EXPECT_NE(canvas.getComponentInChildren<Counter>(true), nullptr);
    EXPECT_EQ(rt.find("Canvas/Panel/Play"), nullptr);
}

TEST_F(RuntimeTest, TimeScaleActsOnFixedSteps) {
    struct Case { float scale; double seconds; int minSteps, maxSteps; };
    // The limits allow one step either way around the ideal count: 2 s at full speed gives about
    // 100 steps and at half speed about 50. At 0.0001, ten seconds make 0.001 s of game time, too
    // little for a single step.
    for (Case c : {Case{1, 2.0, 99, 101}, Case{0.5, 2.0, 49, 51}, Case{0.0001f, 10.0, 0, 0}, Case{0, 10.0, 0, 0}}) {
        Runtime rt;
        auto& counter = GameObject::create("o").addComponent<Counter>();
        Time::setTimeScale(c.scale);
        rt.advance(c.seconds);
        EXPECT_GE(counter.fixed, c.minSteps) << "scale " << c.scale;
        EXPECT_LE(counter.fixed, c.maxSteps) << "scale " << c.scale;
        EXPECT_NEAR(Time::time(), c.seconds * c.scale, 1e-3);
    }
}

TEST_F(RuntimeTest, ScheduledCallsRunInScaledTimeAndCancel) {
    for (float scale : {1.0f, 0.5f, 0.0001f, 0.0f}) {
        Runtime rt;
        auto& c = GameObject::create("o").addComponent<Plain>();
        int fired = 0, cancelled = 0, repeats = 0;
        c.invoke("Fire", 1.0f, [&] { ++fired; });
        c.invoke("Never", 1.0f, [&] { ++cancelled; });
        // First call after 0.5 s, then one every 0.5 s: due at 0.5 and 1.0, so two have run by 1.1
        // s of game time and the next is due at 1.5.
        c.invokeRepeating("Tick", 0.5f, 0.5f, [&] { ++repeats; });
        c.cancelInvoke("Never");
        EXPECT_TRUE(c.isInvoking("Fire"));
        EXPECT_FALSE(c.isInvoking("Never"));
        Time::setTimeScale(scale);
        // Dividing by the scale turns game seconds into real ones: at 0.5, 1.8 real seconds make
        // 0.9 of game time. For 0.0001 and 0 the real time is used as it is, which avoids a
        // division by zero and a very long run.
        rt.advance(0.9 / (scale > 0.001f ? scale : 1.0f));
        EXPECT_EQ(fired, 0) << scale;
        rt.advance(0.2 / (scale > 0.001f ? scale : 1.0f));
        EXPECT_EQ(fired, scale > 0.001f ? 1 : 0) << scale;
        EXPECT_EQ(repeats, scale > 0.001f ? 2 : 0) << scale;
        EXPECT_EQ(cancelled, 0);
    }
}

TEST_F(RuntimeTest, ScheduledCallsSurviveDeactivationButNotRemoval) {
    Runtime rt;
    GameObject& o = GameObject::create("o");
    auto& c = o.addComponent<Plain>();
    int fired = 0;
    c.invoke("A", 0.5f, [&] { ++fired; });
    // Deactivating the object leaves the pending call in place, so it still fires during the next
    // second.
    o.setActive(false);
    rt.advance(1.0);
    EXPECT_EQ(fired, 1);
    o.setActive(true);
    c.invoke("B", 0.5f, [&] { ++fired; });
    rt.destroy(o);
    // The object goes at the end of the first frame, well before B is due at 0.5 s, and its
    // pending call goes with it, so fired stays at 1.
    rt.advance(1.0);
    EXPECT_EQ(fired, 1);
}

TEST_F(RuntimeTest, MessagesReachEveryReceiver) {
    Runtime rt;
    GameObject& o = GameObject::create("o");
    float got = 0;
    int calls = 0;
    o.addComponent<Plain>().expose("Damage", [&](const Args& a) { got += a.at(0).asFloat(); ++calls; });
    o.addComponent<Plain>().expose("Damage", [&](const Args& a) { got += a.at(0).asFloat(); ++calls; });
    o.addComponent<Plain>();
    // The return value counts the components that took the message. The third Plain exposes
    // nothing and is left out, so the result is 2 and got is 2.5 twice.
    EXPECT_EQ(o.sendMessage("Damage", 2.5f), 2);
    EXPECT_FLOAT_EQ(got, 5.0f);
    EXPECT_EQ(o.sendMessage("Nobody"), 0) << "no receiver is not an error";
}

TEST_F(RuntimeTest, PrefabBuildsFreshTreesAtAPose) {
    Runtime rt;
    // The second and third fields are the default pose and the last is the function that fills in
    // a new root on each instantiate.
    Prefab p{"Car", {1, 0, 0}, Quaternion::identity(), [](GameObject& root) {
                 root.setTag("Enemy");
                 GameObject::create("Wheel", &root.transform()).transform().setLocalPosition({0, 0, 2});
                 root.addComponent<Recorder>().label = "car";
             }};
    GameObject& a = instantiate(p, {10, 0, 0}, Quaternion::euler(0, 90, 0));
    // Without a pose the prefab's own position is used, which is why b ends up at x 1.
    GameObject& b = instantiate(p);
    EXPECT_NE(&a, &b);
    // The label is set after addComponent, yet awake is logged as "car": hooks wait until the
    // build function has finished with the tree.
    EXPECT_EQ(events, (std::vector<std::string>{"car:awake", "car:onEnable", "car:awake", "car:onEnable"}));
    Vector3 wheel = a.transform().find("Wheel")->position();
    // The wheel sits 2 along the car's local Z. A yaw of 90 degrees turns that into 2 along world
    // X, so x is 10 + 2 = 12 and z is 0.
    EXPECT_NEAR(wheel.x, 12, 1e-4) << "positive yaw turns +Z toward +X";
    EXPECT_NEAR(wheel.z, 0, 1e-4);
    EXPECT_NEAR(b.transform().position().x, 1, 1e-6);
    EXPECT_EQ(rt.findAllWithTag("Enemy").size(), 2u);
}

TEST_F(RuntimeTest, SceneLoadKeepsMarkedObjects) {
    Runtime rt;
    // A scene is a name and a function that creates its objects; the function runs on each load of
    // that name.
    rt.registerScene("A", [] {
        GameObject::create("fromA").addComponent<Recorder>().label = "a";
        GameObject& kept = GameObject::create("kept");
        kept.addComponent<Recorder>().label = "kept";
        keepAcrossScenes(kept);
    });
    rt.registerScene("B", [] { GameObject::create("fromB"); });
    rt.loadSceneNow("A");
    // Gets the starts out of the way before the log is cleared, so the measured frame shows
    // updates and removals alone.
    rt.runFrames(1);
    events.clear();
    rt.loadScene("B");
    EXPECT_EQ(rt.activeScene(), "A") << "the load happens at the end of the frame";
    rt.frame(0.001f); // no fixed step
    EXPECT_EQ(rt.activeScene(), "B");
    EXPECT_EQ(rt.find("fromA"), nullptr);
    ASSERT_NE(rt.find("kept"), nullptr);
    EXPECT_NE(rt.find("fromB"), nullptr);
    // Both objects finish the frame before the load removes a. The kept object logs no onDisable,
    // so being carried over is not seen by it as a restart.
    EXPECT_EQ(events, (std::vector<std::string>{"a:update", "kept:update", "a:lateUpdate", "kept:lateUpdate",
                                                "a:onDisable", "a:onDestroy"}));
    rt.loadScene("Nowhere");
    rt.runFrames(1);
    EXPECT_EQ(rt.activeScene(), "B") << "an unknown scene is refused";
}

// A match left paused, slowed or with the wave change's low gravity must not pass any of it
// to the next scene: a load drops every time-scale request and restores the default gravity.
TEST_F(RuntimeTest, SceneLoadStartsAtNormalSpeedAndGravity) {
    Runtime rt;
    rt.registerScene("A", [] {});
    rt.loadSceneNow("A");
    // Two requests are held at once, so dropping only the stronger one would show: the 0.5 below
    // it would take over.
    TimeScaleOwner::request(100, 0.5f);
    TimeScaleOwner::request(400, 0.0001f);
    PhysicsWorld::get().setGravity({0, -2, 0});
    rt.loadScene("A"); // a restart
    rt.runFrames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(TimeScaleOwner::top(), 0);
    // This request went with the load. Releasing it again must do nothing, neither fail nor bring
    // back an older scale.
    TimeScaleOwner::release(400);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "no slow motion left under the pause";
    EXPECT_FLOAT_EQ(PhysicsWorld::get().gravity().y, -9.81f);
}

TEST_F(RuntimeTest, TransformsComposeWithParents) {
    Runtime rt;
    GameObject& p = GameObject::create("p");
    GameObject& c = GameObject::create("c", &p.transform());
    p.transform().setPosition({0, 0, 10});
    p.transform().setRotation(Quaternion::euler(0, 90, 0));
    // Local Z points along world X after the parent's 90 degree yaw, so the child lands at (0, 0,
    // 10) + (1, 0, 0) = (1, 0, 10).
    c.transform().setLocalPosition({0, 0, 1});
    EXPECT_NEAR(c.transform().position().x, 1, 1e-5);
    EXPECT_NEAR(c.transform().position().z, 10, 1e-5);
    EXPECT_NEAR(c.transform().forward().x, 1, 1e-5);
    c.transform().setParent(nullptr);
    EXPECT_NEAR(c.transform().position().x, 1, 1e-5) << "world pose kept when unparented";
    // Angles converted to a quaternion and back must give the same three values, which ties the
    // axis order of both conversions together.
    Vector3 e = Quaternion::euler(10, 20, 30).eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(RandomTest, RangesAndSeeding) {
    Random::seed(7);
    std::vector<int> first;
    bool sawMin = false, sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::range(0, 3);
        first.push_back(v);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "integer ranges exclude the top";
        float f = Random::range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        // Over 2000 draws both ends of the range should turn up: 0, and 2 as the highest integer
        // allowed.
        sawMin |= v == 0;
        sawTop |= v == 2;
    }
    EXPECT_TRUE(sawMin && sawTop);
    // An empty integer range returns its lower bound, although the top is normally excluded.
    EXPECT_EQ(Random::range(5, 5), 5);
    Random::seed(7);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(Random::range(0, 3), first[i]);
        // The value is thrown away, but the draw must be made: the first loop mixed float draws
        // with integer ones, and skipping them here would shift the sequence.
        Random::range(1.0f, 2.0f);
    }
}

TEST(LogTest, SinksSeeExactLines) {
    std::vector<std::string> lines;
    int id = Log::addSink([&](LogLevel l, const std::string& s) { lines.push_back(std::string(Log::levelName(l)) + " " + s); });
    // Silences stderr alone; the sink still gets both lines. The setting is global, so it is
    // switched back on before the test ends.
    Log::setStderrEnabled(false);
    Log::info("hello");
    Log::error("bad thing");
    // The sink captures a local vector by reference, so it has to be removed before that vector
    // goes out of scope.
    Log::removeSink(id);
    Log::info("unseen");
    Log::setStderrEnabled(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"info hello", "error bad thing"}));
}

} // namespace

// getComponent keeps its answers; each change of the object's components must show at once:
// one added after a miss, one destroyed (at once and at the frame's end), the whole object
// going, a component asking for a sibling from its own awake.
struct FindsSibling : Component {
    DERBY_COMPONENT(FindsSibling)
public:
    Counter* seen = nullptr;
    // Finds the Counter because the test adds both inside one build, which delays awake until the
    // two components are in place.
    void awake() override { seen = gameObject().getComponent<Counter>(); }
};

TEST_F(RuntimeTest, KeptComponentLookupsFollowEveryChange) {
    Runtime rt;
    GameObject* o = nullptr;
    rt.build([&] { o = &GameObject::create("o"); });
    EXPECT_EQ(o->getComponent<Counter>(), nullptr) << "a miss, kept";
    Counter* c = nullptr;
    FindsSibling* f = nullptr;
    rt.build([&] {
        c = &o->addComponent<Counter>();
        f = &o->addComponent<FindsSibling>();
    });
    EXPECT_EQ(o->getComponent<Counter>(), c) << "the miss was forgotten when one was added";
    EXPECT_EQ(f->seen, c);
    // Both components match Component, and the Counter was added first.
    EXPECT_EQ(o->getComponent<Component>(), c) << "a base type finds the first";
    // The cast hands over the counter as a component, so only it is destroyed; the object and its
    // sibling stay, and the base-type lookup moves on to f.
    rt.destroy(static_cast<Component&>(*c));
    EXPECT_EQ(o->getComponent<Counter>(), nullptr) << "a component being destroyed is not found";
    EXPECT_EQ(o->getComponent<Component>(), f);
    rt.runFrames(1);
    EXPECT_EQ(o->getComponent<Counter>(), nullptr) << "nor once it is gone";
    Counter* again = nullptr;
    rt.build([&] { again = &o->addComponent<Counter>(); });
    EXPECT_EQ(o->getComponent<Counter>(), again);
    // Asked once before the system exists, so that the lookup after addSystem has a remembered
    // miss to overcome.
    EXPECT_EQ(rt.getSystem<PhysicsWorld>(), nullptr);
    auto& world = rt.addSystem<PhysicsWorld>();
    EXPECT_EQ(rt.getSystem<PhysicsWorld>(), &world) << "a system added after a miss is found";
}

// A pose stamp moves with any change up the parent chain and with a new parent, and stays put
// otherwise, so an equal stamp can stand for the same world pose.
TEST_F(RuntimeTest, PoseStampsMoveWithTheParentChain) {
    Runtime rt;
    GameObject *root = nullptr, *child = nullptr, *other = nullptr;
    rt.build([&] {
        root = &GameObject::create("root");
        child = &GameObject::create("child", &root->transform());
        other = &GameObject::create("other");
    });
    Transform& t = child->transform();
    uint64_t s = t.poseStamp();
    other->transform().setPosition({5, 0, 0});
    EXPECT_EQ(t.poseStamp(), s) << "another object moved";
    // The entries run in order and build on each other: once the child has moved under other, a
    // move of other counts, and after the last entry it has no parent left.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"parent moved", [&] { root->transform().setPosition({1, 2, 3}); }},
        {"parent turned", [&] { root->transform().setLocalRotation(Quaternion::euler(0, 30, 0)); }},
        {"parent scaled", [&] { root->transform().setLocalScale({2, 2, 2}); }},
        {"own local move", [&] { t.setLocalPosition({0, 1, 0}); }},
        {"own world turn", [&] { t.setRotation(Quaternion::euler(10, 0, 0)); }},
        {"new parent", [&] { t.setParent(&other->transform()); }},
        {"the new parent moved", [&] { other->transform().setPosition({6, 0, 0}); }},
        {"no parent", [&] { t.setParent(nullptr); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_NE(t.poseStamp(), s);
        s = t.poseStamp();
        // Reading the stamp must not move it, or two equal poses could not be recognised by their
        // stamps.
        EXPECT_EQ(t.poseStamp(), s);
    }
    root->transform().setPosition({9, 9, 9});
    EXPECT_EQ(t.poseStamp(), s) << "the old parent no longer counts";
}
