// The wedding at the altar on a small code-built scene: the redress offer at or below the pass
// mark, the walk to the kiss position at 5 units a second, the kiss and the rejection with their
// timings, reasons, effects and guests, the redress decline and claim, the bought kiss, the guests'
// routine and the thrown flowers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appearance/RedressPanel.h"
#include "device/AutoRotate.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "endings/ThrowFlower.h"
#include "endings/WeddingEnding.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/CodeLevelTest.h"

using namespace engine;

namespace {

// Builds a wedding scene in code, plays the ending frame by frame and checks what it shows, plays
// and moves. SetUp starts a session and build() fills its world; a test then sets the bride's
// Confidence, starts the ending through FinishMove, FinishMove2 or ForceKiss, and times the
// outcome with timeUntil. FinishMove compares Confidence with the pass mark and may open the
// offer, while FinishMove2 goes straight to the walk. Tests that need several scenes repeat
// TearDown, SetUp and build in that order. The free functions make the animator controllers, whose
// states are entered from any state by a single parameter.
std::unique_ptr<AnimatorController> controllerWith(const std::string& name, std::vector<AnimatorParameter> parameters,
                                                   std::vector<std::string> states,
                                                   std::vector<std::pair<std::string, std::string>> triggerTo) {
    auto c = std::make_unique<AnimatorController>();
    c->name = name;
    c->parameters = std::move(parameters);
    // The first name becomes the default state, so the list must not be empty; the fixture puts
    // "Idle" first in each of its controllers.
    AnimatorLayer layer{.name = "Base", .defaultState = states.front()};
    for (auto& s : states) layer.states.push_back({.name = s, .length = 1.0f});
    for (auto& [param, to] : triggerTo) {
        AnimatorTransition t;
        // Nothing leads back to Idle, so an animator stays in the state it reached and a test can
        // still find it there seconds later.
        t.from = "Any";
        t.to = to;
        // The mode is picked by the parameter's name: "Kissing" is a Bool in both controllers that
        // have it, the others used here are triggers. Another Bool would need its own case.
        t.conditions = {{.param = param,
                         .mode = param == "Kissing" ? AnimatorConditionMode::True : AnimatorConditionMode::Trigger}};
        layer.transitions.push_back(t);
    }
    c->layers = {layer};
    return c;
}

// The guests' throw lets go of the flower half way, as the content's throwing clip does.
std::unique_ptr<AnimationClip> releaseHalfWay(AnimatorController& controller) {
    // The state keeps only a raw pointer to this clip, so the caller must hold the returned clip
    // for as long as the controller is in use.
    auto clip = std::make_unique<AnimationClip>();
    clip->name = "GuestThrow";
    // Event times run from 0 to 1 over the state. Throw lasts 1 s, so the release comes 0.5 s into
    // it.
    clip->events.push_back({0.5f, "Release"});
    for (AnimatorState& s : controller.layers[0].states)
        if (s.name == "Throw") s.clip = clip.get();
    return clip;
}

// Owns the controllers and the clip, which the animators reach through raw pointers, and keeps
// shortcuts into the scene. The scene pointers are null until build() runs, and each later build()
// points them at the new scene.
class WeddingTest : public CodeLevelTest {
protected:
    std::unique_ptr<AnimatorController> brideController =
        controllerWith("Bride",
                       {{.name = "Confidence", .type = AnimatorParameterType::Float},
                        {.name = "Kissing", .type = AnimatorParameterType::Bool},
                        {.name = "Rejected", .type = AnimatorParameterType::Trigger}},
                       {"Idle", "Kissing", "Rejected"}, {{"Kissing", "Kissing"}, {"Rejected", "Rejected"}});
    std::unique_ptr<AnimatorController> groomController =
        controllerWith("Groom",
                       {{.name = "Kissing", .type = AnimatorParameterType::Bool},
                        {.name = "Reject", .type = AnimatorParameterType::Trigger}},
                       {"Idle", "Kissing", "Rejecting"}, {{"Kissing", "Kissing"}, {"Reject", "Rejecting"}});
    std::unique_ptr<AnimatorController> guestController =
        controllerWith("Guest",
                       {{.name = "Victory", .type = AnimatorParameterType::Trigger},
                        {.name = "Throw", .type = AnimatorParameterType::Trigger}},
                       {"Idle", "Victory", "Throw"}, {{"Victory", "Victory"}, {"Throw", "Throw"}});
    // Must stay below guestController: members are initialised in order of declaration, and this
    // one changes that controller.
    std::unique_ptr<AnimationClip> throwClip = releaseHalfWay(*guestController);

    PlayerMovement* bride = nullptr;
    Animator* brideAnim = nullptr;
    Animator* groomAnim = nullptr;
    Transform* kissPos = nullptr;
    Object* orbit = nullptr;
    RedressPanel* redress = nullptr;
    WeddingEnding* guests = nullptr;
    std::vector<Animator*> guestAnims;

    void SetUp() override { startSession(11); }

    AudioClip* sound(const std::string& name) { return clip("Sounds/" + name, 0.5f); }
    // The prefab holds one object with the effect's own name, which lets a test find a spawned
    // effect by that name, as the kiss test does with "Hearts".
    Prefab* effect(const std::string& name) {
        return prefab("Particles/" + name, R"({"objects": [{"name": ")" + name + R"("}]})");
    }
    // Panels start inactive, so one that is active later was opened by the ending or by the test
    // itself.
    Object* panel(const std::string& name, Object* parent = nullptr) {
        Object* o = world->createObject(name, parent);
        o->setActive(false);
        return o;
    }

    // The bride stands at the origin facing away from the groom; the kiss position is `distance`
    // ahead of her, turned half round.
    void build(LevelProperties::EndingBasedOn type = LevelProperties::EndingBasedOn::Confidance, float distance = 10,
               int guestCount = 3) {
        // The other scene pointers are overwritten below, but this list is appended to, so a
        // second build() in one test would keep the old scene's guests.
        guestAnims.clear();
        world->beginConstruction();
        SoundManager* player = addSoundManager(world->createObject("Services"));
        // The loop's own type hides the parameter of the same name, but only inside the loop; the
        // level below gets the parameter.
        for (auto [type, name] : std::vector<std::pair<SoundType, const char*>>{{SoundType::cheering, "cheering"},
                                                                                {SoundType::FinishVoiceOver, "Voice"},
                                                                                {SoundType::Kiss, "Kiss"},
                                                                                {SoundType::Complete, "Complete"},
                                                                                {SoundType::Fail, "Fail"}})
            player->soundData.push_back({type, {sound(name)}});
        // The crowd's two sounds: the tests expect "Boo" after a rejection and "Cheer" after a
        // kiss.
        player->GuysSound = {sound("Boo"), sound("Cheer")};
        auto* particles = world->createObject("Particles")->addComponent<ParticleManager>();
        particles->particleData = {{ParticleType::FinishConfiti, effect("Confetti")},
                                   {ParticleType::Hearts, effect("Hearts")},
                                   {ParticleType::AngryEmoji, effect("Angry")}};

        addGameManager();
        addLevel()->LevelType = type;

        Object* runner = world->createObject("Runner");
        runner->setTag("Player");
        // The scene has no floor. With gravity on the bride would drop away from the straight line
        // to the kiss position, and the exact position checks would fail.
        runner->addComponent<Rigidbody>()->useGravity = false;
        brideAnim = runner->addComponent<Animator>();
        brideAnim->controller = brideController.get();
        bride = runner->addComponent<PlayerMovement>();
        gm->Player = bride;

        Object* groom = world->createObject("Groom");
        // The groom stands 0.7 behind the kiss position. At the default distance that is z 10.7,
        // which puts the middle between him and the bride at 10.35, where the rejection test looks
        // for the angry faces.
        groom->transform().setLocalPosition({0, 0, distance + 0.7f});
        groomAnim = groom->addComponent<Animator>();
        groomAnim->controller = groomController.get();
        gm->Groom = groom;
        Object* kiss = world->createObject("KissPos");
        kiss->transform().setLocalPosition({0, 0, distance});
        kiss->transform().setLocalEulerAngles({0, 180, 0});
        kissPos = &kiss->transform();
        gm->KissPos1 = kissPos;

        orbit = panel("RotatingCam");
        // Added switched off, so the kiss test can time the moment the ending turns it on.
        orbit->addComponent<AutoRotateBoost>()->setEnabled(false);
        gm->RotatingCam = orbit;
        gm->dressUp_Cam = panel("dressUp_Cam");
        Object* canvas = world->createObject("Canvas");
        canvas->addComponent<Canvas>();
        gm->Bar = panel("Bar", canvas);
        gm->GamePlayScreen = panel("GamePlayScreen", canvas);
        gm->CompleteScreen = panel("CompleteScreen", canvas);
        gm->FailScreen = panel("FailScreen", canvas);
        gm->ReviveScreen = panel("ReviveScreen", canvas);
        // Both buttons sit under the fail screen with their own active flags, so a test can tell
        // which of the two the ending offered.
        gm->Fail_SkipLvlReward = panel("SkipBtn", gm->FailScreen.get());
        gm->Fail_kissReward = panel("KissBtn", gm->FailScreen.get());
        gm->FailReason_txt = world->createObject("FailReason_txt", gm->FailScreen.get())->addComponent<Text>();
        Object* redressPanel = panel("dressUp_Panel", canvas);
        redress = redressPanel->addComponent<RedressPanel>();
        // Hidden at first like the other panels; the last test measures how long the offer waits
        // before showing it.
        redress->NoThanksBtn = panel("NoThanksBtn", redressPanel);
        gm->dressUp_Panel = redressPanel;

        Object* crowd = world->createObject("Guests");
        guests = crowd->addComponent<WeddingEnding>();
        // A count of 0 leaves the crowd component in place with an empty list, the case that the
        // test without guests relies on.
        for (int i = 0; i < guestCount; ++i) {
            auto* a = world->createObject("Guest" + std::to_string(i), crowd)->addComponent<Animator>();
            a->controller = guestController.get();
            guestAnims.push_back(a);
            guests->AllGuys.emplace_back(a);
        }
        world->endConstruction();

        // Runs start from the bride's own spot, facing along the track.
        runner->transform().setPosition({});
        runner->transform().setLocalRotation(Quat::identity());
        frames(1);
    }

    // Reads the object's own flag, not its parents', and counts an empty reference as not shown.
    bool shown(const Ref<Object>& o) const { return o && o->activeSelf(); }
    // The tolerance is next to nothing, so the bride must be put exactly on the kiss position, not
    // merely come near it.
    bool arrived() const { return distance(bride->transform().position(), kissPos->position()) < 1e-6f; }
    // True for any of the three end screens, so a wait on it also stops at the wrong one; tests
    // then check which screen it was.
    bool result() const { return shown(gm->CompleteScreen) || shown(gm->FailScreen) || shown(gm->ReviveScreen); }
    int sounds(const std::string& name) { return plays("Sounds/" + name); }
    // The quotes around the type make it match as a whole word in the event's text, not as part of
    // a longer name.
    int particles(const std::string& type) { return platformEvents("particle", "\"" + type + "\""); }
};

TEST_F(WeddingTest, AtOrBelowThePassMarkTheRedressOfferOpensInsteadOfTheWalk) {
    struct Case {
        float confidence;
        bool offered;
    };
    // 0.3 itself still gets the offer, and 0.2999 and 0.3001 pin the border from both sides.
    const Case cases[] = {{0.3f, true}, {0.0f, true}, {0.2999f, true}, {0.3001f, false}, {0.9f, false}};
    for (const Case& c : cases) {
        // The first round also throws away the session that the framework has just set up, so each
        // case starts from the same state.
        TearDown();
        SetUp();
        build();
        bride->Confidence = c.confidence;
        // Switched on first, since build() leaves it hidden and the check below would otherwise
        // prove nothing.
        gm->Bar->setActive(true);
        bride->FinishMove();
        EXPECT_FLOAT_EQ(bride->ResultValue, 0.3f);
        EXPECT_FALSE(shown(gm->Bar));
        // The same value is expected in each case, whatever Confidence was set to.
        EXPECT_FLOAT_EQ(brideAnim->getFloat("Confidence"), 1.25f);
        EXPECT_EQ(particles("FinishConfiti"), 1);
        EXPECT_EQ(shown(gm->dressUp_Panel), c.offered) << c.confidence;
        EXPECT_EQ(shown(gm->dressUp_Cam), c.offered) << c.confidence;
        EXPECT_EQ(shown(gm->RotatingCam), !c.offered) << "the orbit camera comes with the walk";
        EXPECT_EQ(sounds("cheering"), c.offered ? 0 : 1);
        // Longer than a whole ending: 10 units take 2 s and the result follows 3.7 s after
        // arrival, 5.7 s in all. If no screen has come by now, none was on its way.
        seconds(8);
        EXPECT_EQ(arrived(), !c.offered) << c.confidence;
        EXPECT_EQ(shown(gm->CompleteScreen), !c.offered) << c.confidence;
        EXPECT_FALSE(shown(gm->FailScreen)) << "an open offer decides nothing by itself";
    }
}

TEST_F(WeddingTest, TheWalkCoversFiveUnitsASecondAndEndsInTheKissPose) {
    struct Case {
        float distance, seconds;
    };
    // The times are distance over speed: 10 / 5 = 2 s and 4 / 5 = 0.8 s. At distance 0 the bride
    // is already there and should need no time.
    for (const Case& c : {Case{10, 2.0f}, Case{4, 0.8f}, Case{0, 0}}) {
        TearDown();
        SetUp();
        build(LevelProperties::EndingBasedOn::Confidance, c.distance);
        bride->Confidence = 0.8f;
        bride->FinishMove();
        if (c.distance > 0) {
            seconds(c.seconds / 2);
            // The slack of 0.11 units is about 0.02 s of walking, which allows for the position
            // moving in whole frames.
            EXPECT_NEAR(bride->transform().position().z, c.distance / 2, 0.11f) << "halfway at half time";
        }
        float took = timeUntil([&] { return arrived(); });
        // The first half counts only if it was waited for. For 4 units that is 0.4 s plus the
        // measured rest; for 0 units the measured time stands alone.
        float total = c.seconds / 2 * (c.distance > 0) + took;
        EXPECT_NEAR(total, c.seconds, kFrame + 1e-4f) << c.distance << " units";
        Vec3 e = bride->transform().eulerAngles();
        // A half turn may be reported as 180 or -180 and both face the same way, hence the
        // absolute value.
        EXPECT_NEAR(std::fabs(e.y), 180, 0.01f) << "turned to the groom";
    }
}

TEST_F(WeddingTest, AKissCheersThenCompletesTheLevelOnItsTimings) {
    build();
    // Just above the pass mark of 0.3, so no offer opens and the walk starts at once.
    bride->Confidence = 0.31f;
    bride->FinishMove();
    EXPECT_EQ(sounds("cheering"), 1);
    EXPECT_EQ(sounds("Voice"), 1);
    ASSERT_GT(timeUntil([&] { return arrived(); }), 0);
    frames(1);  // the verdict comes in the frame after the last step
    EXPECT_TRUE(brideAnim->getBool("Kissing"));
    EXPECT_TRUE(groomAnim->getBool("Kissing"));
    EXPECT_EQ(sounds("Kiss"), 1);
    EXPECT_EQ(sounds("Complete"), 1);
    Object* hearts = bride->object().find("Hearts");
    ASSERT_NE(hearts, nullptr);
    // The hearts hang on the bride, so their world position follows from hers: z 10 at the kiss
    // position, and 1.75 up.
    EXPECT_EQ(hearts->transform().parent(), &bride->transform());
    EXPECT_NEAR(hearts->transform().position().y, 1.75f, 1e-4f);
    EXPECT_NEAR(hearts->transform().position().z, 10, 1e-4f);

    // From the verdict on: guests at 0.7 s, the orbit at 1 s, the complete panel at 3.7 s.
    auto* turn = orbit->getComponent<AutoRotateBoost>();
    // The clock is read after the frame that brought the verdict, so the times below can be off by
    // a frame; the tolerances allow for it.
    float verdict = world->time().time();
    auto since = [&] { return world->time().time() - verdict; };
    // -1 stands for "not seen yet". Each time is stored once, and one that never comes stays at -1
    // and fails its check after the loop.
    float cheer = -1, orbitOn = -1, done = -1;
    while (since() < 5 && done < 0) {
        frames(1);
        if (cheer < 0 && guestAnims[0]->isInState(0, "Victory")) cheer = since();
        if (orbitOn < 0 && turn->enabled()) orbitOn = since();
        if (done < 0 && result()) done = since();
        // Runs each frame until the first guest moves, so a cheer that plays too early is caught
        // even though the total at the end would still be 1.
        if (cheer < 0) {
            EXPECT_EQ(sounds("Cheer"), 0) << "the crowd reacts with the guests";
        }
    }
    EXPECT_NEAR(cheer, 0.7f + kFrame, kFrame + 1e-4f) << "the first guest's trigger shows in the next frame";
    EXPECT_NEAR(orbitOn, 1.0f, kFrame + 1e-4f);
    // 3.7 s is the 0.7 s before the guests plus 3 s more, the wait that the bought kiss shows on
    // its own.
    EXPECT_NEAR(done, 3.7f, kFrame + 1e-4f);
    // The guests start at most about 0.3 s apart, so the third has begun by roughly 1.3 s, well
    // before the loop ends at 3.7 s.
    for (auto* g : guestAnims) EXPECT_TRUE(g->isInState(0, "Victory"));
    EXPECT_EQ(sounds("Cheer"), 1);
    EXPECT_EQ(sounds("Boo"), 0);
    EXPECT_TRUE(shown(gm->CompleteScreen));
    EXPECT_EQ(sounds("Fail"), 0);
    EXPECT_EQ(particles("AngryEmoji"), 0);
}

TEST_F(WeddingTest, DecliningTheOfferEndsInARejectionWithTheReasonOfTheLevelType) {
    struct Case {
        LevelProperties::EndingBasedOn type;
        const char* reason;
    };
    // Both cases lose in the same way with the same Confidence; only the level type differs, so
    // the text can depend on nothing else here.
    const Case cases[] = {{LevelProperties::EndingBasedOn::Confidance, "DRESS BETTER NEXT TIME"},
                          {LevelProperties::EndingBasedOn::Fat, "LOSE FAT NEXT TIME"}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        build(c.type);
        bride->Confidence = 0.3f;
        bride->FinishMove();
        frames(1);
        ASSERT_TRUE(shown(gm->dressUp_Panel));
        // Called directly, because the button itself is still hidden this soon after the offer
        // opens.
        redress->NoThanksClick();
        EXPECT_FALSE(shown(gm->dressUp_Panel));
        EXPECT_FALSE(shown(gm->dressUp_Cam));
        EXPECT_EQ(particles("FinishConfiti"), 2) << "the walk starts with confetti again";
        EXPECT_FLOAT_EQ(bride->Confidence, 0.3f) << "the decline gives nothing";

        ASSERT_GT(timeUntil([&] { return arrived(); }), 0);
        // One frame brings the verdict and sets the triggers, the next lets the animators act on
        // them. With one frame both would still be in Idle.
        frames(2);
        EXPECT_TRUE(brideAnim->isInState(0, "Rejected"));
        EXPECT_NEAR(bride->transform().localEulerAngles().z, 10, 1e-3f);
        EXPECT_NEAR(std::fabs(bride->transform().localEulerAngles().y), 180, 1e-2f) << "x and y kept";
        EXPECT_TRUE(groomAnim->isInState(0, "Rejecting"));
        EXPECT_FALSE(brideAnim->getBool("Kissing"));
        ASSERT_TRUE(gm->AngryParticles);
        EXPECT_EQ(gm->AngryParticles->transform().parent(), &gm->transform());
        Vec3 angry = gm->AngryParticles->transform().position();
        // Half way between the bride at 10 and the groom at 10.7 is 10.35. A value near 0 would
        // mean that the place was never set in world space.
        EXPECT_NEAR(angry.z, 10.35f, 1e-3f) << "between the bride and the groom, not at the track's start";
        EXPECT_NEAR(angry.y, 2.1f, 1e-3f) << "over their heads";
        EXPECT_EQ(sounds("Fail"), 1);
        EXPECT_EQ(sounds("cheering"), 0);
        EXPECT_EQ(sounds("Kiss"), 0);

        float after = timeUntil([&] { return result(); });
        // The two frames stepped after arrival have already used up part of the 3.7 s, so they are
        // taken off here.
        EXPECT_NEAR(after, 3.7f - 2 * kFrame, 2 * kFrame);
        for (auto* g : guestAnims) EXPECT_TRUE(g->isInState(0, "Throw"));
        EXPECT_EQ(sounds("Boo"), 1);
        EXPECT_TRUE(shown(gm->FailScreen));
        EXPECT_FALSE(shown(gm->ReviveScreen)) << "no revive after a rejection";
        EXPECT_TRUE(shown(gm->Fail_SkipLvlReward));
        EXPECT_FALSE(shown(gm->Fail_kissReward));
        EXPECT_EQ(gm->FailReason_txt->text, c.reason);
        // The reference tests false once its object is gone, and that is checked one frame after
        // the fail screen opens.
        frames(1);
        EXPECT_FALSE(gm->AngryParticles) << "the fail screen removes the angry faces";
    }
}

TEST_F(WeddingTest, TheClaimedRedressWinsTheKissAndThePassMarkOfTheFinishStands) {
    build();
    bride->Confidence = 0.1f;
    bride->FinishMove();
    ASSERT_TRUE(shown(gm->dressUp_Panel));
    bride->Confidence = 1;  // the claim's reward
    // Starts the walk without asking for the offer again. It leaves ResultValue alone, so the 0.3
    // that FinishMove stored is still what the new Confidence is measured against.
    bride->FinishMove2();
    EXPECT_FLOAT_EQ(bride->ResultValue, 0.3f);
    EXPECT_GT(timeUntil([&] { return result(); }), 0);
    EXPECT_TRUE(shown(gm->CompleteScreen));

    TearDown();
    SetUp();
    build();
    // A mark of 0.5 with a Confidence of 0.4 tells the two behaviours apart: 0.4 would win against
    // the usual 0.3, so the fail screen proves that the stored mark was used.
    bride->ResultValue = 0.5f;
    bride->Confidence = 0.4f;
    bride->FinishMove2();
    EXPECT_FLOAT_EQ(bride->ResultValue, 0.5f) << "only the finish sets the pass mark";
    EXPECT_GT(timeUntil([&] { return result(); }), 0);
    EXPECT_TRUE(shown(gm->FailScreen));
}

TEST_F(WeddingTest, WithoutGuestsTheSequenceStillEndsAfterItsWaits) {
    // One win and one loss; 0.3 lies exactly on the mark and so counts as a loss.
    for (float confidence : {0.9f, 0.3f}) {
        TearDown();
        SetUp();
        build(LevelProperties::EndingBasedOn::Confidance, 10, 0);
        bride->Confidence = confidence;
        bride->ResultValue = 0.3f;  // set by the finish, which this shortcut skips
        bride->FinishMove2();
        ASSERT_GT(timeUntil([&] { return arrived(); }), 0);
        // The same 3.7 s as with guests: the wait before the result does not depend on how many
        // there are.
        EXPECT_NEAR(timeUntil([&] { return result(); }), 3.7f, 2 * kFrame);
        EXPECT_EQ(shown(gm->CompleteScreen), confidence > 0.3f);
    }
}

TEST_F(WeddingTest, TheBoughtKissSkipsTheWalkAndTheVerdict) {
    build();
    // The kiss is bought from the fail screen, so that screen is opened first and has to be closed
    // by the call.
    gm->FailScreen->setActive(true);
    gm->ForceKiss();
    EXPECT_FALSE(shown(gm->FailScreen));
    EXPECT_TRUE(arrived()) << "at the kiss position at once";
    EXPECT_NEAR(std::fabs(bride->transform().eulerAngles().y), 180, 1e-2f);
    // No frame runs between ForceKiss and these checks, so the animators have to be in the state
    // already and cannot be waiting for a transition.
    EXPECT_TRUE(brideAnim->isInState(0, "Kissing"));
    EXPECT_TRUE(groomAnim->isInState(0, "Kissing"));
    EXPECT_EQ(particles("Hearts"), 1);
    float after = timeUntil([&] { return result(); });
    // 3 s, not 3.7 s: the 0.7 s that comes before the guests react is left out along with them.
    EXPECT_NEAR(after, 3.0f, 2 * kFrame);
    EXPECT_TRUE(shown(gm->CompleteScreen));
    // Counts cannot be negative, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(sounds("Kiss") + sounds("cheering") + sounds("Cheer"), 0) << "no sound, no guests";
    for (auto* g : guestAnims) EXPECT_TRUE(g->isInState(0, "Idle"));
}

TEST_F(WeddingTest, GuestsReactInTheirOrderWithGapsOfAtMostAThirdOfASecond) {
    build(LevelProperties::EndingBasedOn::Confidance, 10, 5);
    ASSERT_EQ(WeddingEnding::_instance.get(), guests);
    // The argument is the name of the trigger that each guest's animator gets. The routine is
    // started alone, without a bride or a verdict.
    guests->startRoutine(guests->GuysAnim("Throw"));
    std::vector<float> at(guestAnims.size(), -1);
    float start = world->time().time();
    // Notes the first frame in which each guest is seen throwing. Guests not seen within the 200
    // frames keep -1 and are caught below.
    for (int f = 0; f < 200; ++f) {
        frames(1);
        for (size_t i = 0; i < guestAnims.size(); ++i)
            if (at[i] < 0 && guestAnims[i]->isInState(0, "Throw")) at[i] = world->time().time() - start;
    }
    EXPECT_NEAR(at[0], kFrame, 1e-4f) << "the first guest at once (its animator moves in the next frame)";
    for (size_t i = 1; i < at.size(); ++i) {
        ASSERT_GE(at[i], 0) << "guest " << i;
        EXPECT_GE(at[i], at[i - 1]) << "in order";
        // Both times are rounded to whole frames, so a gap of exactly 0.3 s can look longer; two
        // frames of slack cover that.
        EXPECT_LE(at[i] - at[i - 1], 0.3f + 2 * kFrame) << "guest " << i;
    }

    // An empty crowd ends its routine at once.
    guests->AllGuys.clear();
    RoutineHandle h = guests->startRoutine(guests->GuysAnim("Victory"));
    // No frame has passed since the start, so with no guests the routine must reach its end inside
    // startRoutine itself.
    EXPECT_FALSE(h.running());
}

TEST_F(WeddingTest, AThrownFlowerFliesFreeOnceAlongMinusZ) {
    build();
    world->beginConstruction();
    Object* guest = world->createObject("Thrower");
    guest->transform().setLocalPosition({1, 0, 12});
    auto* anim = guest->addComponent<Animator>();
    anim->controller = guestController.get();
    Object* flower = world->createObject("Flower", guest);
    // Relative to the guest at x 1, so the flower's place in the world is x 1.4 while it is held.
    flower->transform().setLocalPosition({0.4f, 1.2f, 0});
    auto* thrower = guest->addComponent<ThrowFlower>();
    thrower->flower = flower;
    world->endConstruction();

    frames(5);
    EXPECT_EQ(flower->transform().parent(), &guest->transform()) << "held until the throw";
    anim->setTrigger("Throw");
    // The release event lies 0.5 s into the throw, and these frames stop short of it.
    frames(10);
    EXPECT_EQ(flower->transform().parent(), &guest->transform()) << "released half way into the throw";
    float released = timeUntil([&] { return flower->transform().parent() == nullptr; }, 2);
    EXPECT_GT(released, 0);
    // Letting go has to keep the world position. If the local one were kept instead, the flower
    // would jump to x 0.4.
    EXPECT_NEAR(flower->transform().position().x, 1.4f, 1e-4f) << "leaves the hand where it was";
    // The flower was made without a body, so this one was added by the throw.
    ASSERT_NE(flower->getComponent<Rigidbody>(), nullptr);
    float z = flower->transform().position().z;
    frames(10);
    EXPECT_LT(flower->transform().position().z, z - 0.1f);
    // A second call stands for the event firing again; it must not add another body to a flower
    // already in flight.
    thrower->Throwing();
    EXPECT_EQ(flower->getComponents<Rigidbody>().size(), 1u) << "a flower is thrown once";
}

TEST_F(WeddingTest, TheOfferShowsItsDeclineLaterAndDeclinesGoNowhereOutsideAWedding) {
    build();
    // The offer opens whatever the ending is, but declining it leads to the walk only at a
    // wedding. Any other ending shows that difference.
    gm->Ending = GameEnding::Monster;
    bride->Confidence = 0.2f;
    bride->FinishMove();
    frames(1);
    EXPECT_TRUE(GameManager::User_TryAgain) << "the next attempt's track goes easier";
    EXPECT_FALSE(shown(redress->NoThanksBtn));
    float after = timeUntil([&] { return shown(redress->NoThanksBtn); }, 6);
    // One frame has already passed since the offer opened, which the two frames of slack take in.
    EXPECT_NEAR(after, 4.1f, 2 * kFrame);
    redress->NoThanksClick();
    EXPECT_FALSE(shown(gm->dressUp_Panel));
    EXPECT_FALSE(shown(gm->dressUp_Cam));
    // Again longer than the 5.7 s of a full walk and its waits, so an ending started by mistake
    // would show a result by now.
    seconds(8);
    EXPECT_FALSE(result());
    EXPECT_NEAR(bride->transform().position().z, 0, 1e-4f) << "no walk outside a wedding";
}

}  // namespace
