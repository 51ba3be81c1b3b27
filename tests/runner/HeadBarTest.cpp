// The bar over the bride's head and the small HUD pieces beside it: the word chosen by confidence
// (halves rounding to the even step), the fill, the two-sided bar and its colours, the frozen word
// after the run, the two designs by level type, the analytics error for a level outside the list,
// the hint zone, the key counter and the progress bars' start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/FixedTouchField.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/BarOnHead.h"
#include "runner/HintShow.h"
#include "runner/KeyBarHandler.h"
#include "runner/PlayerMovement.h"
#include "runner/ProgressBarHandler.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Five words make four steps, so a confidence c lands on step 4 * c before rounding.
const std::vector<std::string> kFiveWords{"Drab", "Plain", "Nice", "Lovely", "Stunning"};

// The index is confidence * (count - 1), rounded with ties going to the even step and held inside
// the list: 0.126 * 4 = 0.504 gives 1, 1.3 * 4 = 5.2 is held at 4. An empty list yields an empty
// string. The tie inputs, such as 0.125 and 0.375, are exact in binary, so they really test a tie
// and not a value just beside it.
TEST(BarOnHeadWords, NearestStepWithHalvesToTheEvenStep) {
    struct Case {
        std::vector<std::string> words;
        float confidence;
        std::string word;
    };
    const std::vector<Case> cases{
        {kFiveWords, 0.0f, "Drab"},
        {kFiveWords, 0.125f, "Drab"},  // 0.5 goes down to the even step 0
        {kFiveWords, 0.126f, "Plain"},
        {kFiveWords, 0.374f, "Plain"},
        {kFiveWords, 0.375f, "Nice"},  // 1.5 goes up to the even step 2
        {kFiveWords, 0.5f, "Nice"},
        {kFiveWords, 0.625f, "Nice"},      // 2.5 goes down to 2
        {kFiveWords, 0.875f, "Stunning"},  // 3.5 goes up to 4
        {kFiveWords, 1.0f, "Stunning"},
        {kFiveWords, -0.2f, "Drab"},  // never outside the list
        {kFiveWords, 1.3f, "Stunning"},
        {{"Shy", "Fine", "Radiant"}, 0.25f, "Shy"},      // 0.5 → 0
        {{"Shy", "Fine", "Radiant"}, 0.75f, "Radiant"},  // 1.5 → 2
        {{"Sad", "Happy"}, 0.5f, "Sad"},                 // 0.5 → 0
        {{"Only"}, 0.9f, "Only"},
        {{}, 0.5f, ""},
    };
    // wordFor is static and works from its arguments, so these cases need no world or bar.
    for (const Case& c : cases)
        EXPECT_EQ(BarOnHead::wordFor(c.words, c.confidence), c.word) << c.words.size() << " words at " << c.confidence;
}

// What build makes of one level. With descriptor false the level object gets no LevelProperties,
// and type and words are then unused.
struct LevelSpec {
    LevelProperties::EndingBasedOn type = LevelProperties::EndingBasedOn::Confidance;
    std::vector<std::string> words = kFiveWords;
    bool descriptor = true;
};

// Builds a small world by hand: a game manager with its levels, a runner, an interface camera and
// a bar with both designs. Tests write Confidence on the runner, step a frame and read the images
// and the label.
class HeadBarTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;
    BarOnHead* head = nullptr;
    UIImage *fill = nullptr, *left = nullptr, *right = nullptr;
    Text* word = nullptr;
    Object *barA = nullptr, *barB = nullptr, *uiCamera = nullptr;
    // Not emptied by SetUp, so a test that restarts its session still holds the earlier lines.
    // Look for text that belongs to one case only.
    std::vector<std::string> logLines;

    void SetUp() override {
        startSession(3);
        // Attached before build, so that lines logged while the scene comes up are caught too.
        world->log().addListener([this](const LogLine& line) { logLines.push_back(line.text); });
    }
    void TearDown() override { endSession(); }

    // The controller's own frame procedure is switched off so the tests set the confidence directly.
    void build(std::vector<LevelSpec> levels = std::vector<LevelSpec>(1)) {
        // Components are added before their references are filled in, so the whole scene is wired
        // between beginConstruction and endConstruction. Something set after the end would come
        // too late for what components do on waking.
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        for (size_t i = 0; i < levels.size(); ++i) {
            Object* level = world->createObject("Level " + std::to_string(i + 1));
            if (levels[i].descriptor) {
                auto* props = level->addComponent<LevelProperties>();
                props->LevelType = levels[i].type;
                props->List = levels[i].words;
            }
            // The list is indexed from 0 while level numbers start at 1: spec 0 becomes "Level 1".
            gm->Scenerio1_Levels.emplace_back(level);
        }
        Object* bride = world->createObject("Runner");
        runner = bride->addComponent<PlayerMovement>();
        gm->Player = runner;
        uiCamera = world->createObject("UICamera");
        // Angles other than zero, so that a bar which never turns cannot pass the facing test.
        uiCamera->transform().setLocalEulerAngles({10, 20, 0});
        gm->UICamera = uiCamera;

        Object* bar = world->createObject("Bar");
        head = bar->addComponent<BarOnHead>();
        head->offset = {0, 2.5f, 0};
        // Red at 0 and green at 1, which makes the expected colour at confidence c simply (1 - c,
        // c, 0).
        head->clr = Gradient({{Color{1, 0, 0, 1}, 0}, {Color{0, 1, 0, 1}, 1}}, {});
        barA = world->createObject("Bar_A", bar);
        barB = world->createObject("Bar_B", bar);
        fill = world->createObject("Fill", barA)->addComponent<UIImage>();
        left = world->createObject("Left", barB)->addComponent<UIImage>();
        right = world->createObject("Right", barB)->addComponent<UIImage>();
        word = world->createObject("Word", bar)->addComponent<Text>();
        // A word found in none of the lists, so seeing it later proves that the label was not
        // written.
        word->text = "Normal";
        head->bar = fill;
        head->left = left;
        head->right = right;
        head->text = word;
        head->Bar_A = barA;
        head->Bar_B = barB;
        world->endConstruction();
        // Its fields can still be read and set while it is disabled; the bar goes on reading
        // CanMove from it.
        gm->setEnabled(false);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(0.02f);
    }
    // The bar picks the value up in its frame update, so setting it without the step would leave
    // the images as they were.
    void confidence(float c) {
        runner->Confidence = c;
        frames(1);
    }
    // Matches a whole line, not a part of one.
    bool logged(const std::string& text) const {
        for (auto& l : logLines)
            if (l == text) return true;
        return false;
    }
};

// The two-sided bar shows 2c - 1: a negative value fills the left half by its size, a positive one
// the right. Confidence 0.25 gives -0.5, so left 0.5 and right 0; 0.8 gives 0.6 on the right.
TEST_F(HeadBarTest, FillTwoSidedBarAndColourFollowConfidence) {
    build();
    struct Case {
        float c, fill, left, right;
        Color colour;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0, 0, {0.5f, 0.5f, 0, 1}},  // the middle: both halves empty
        {0.0f, 0.0f, 1, 0, {1, 0, 0, 1}},
        {1.0f, 1.0f, 0, 1, {0, 1, 0, 1}},
        {0.25f, 0.25f, 0.5f, 0, {0.75f, 0.25f, 0, 1}},
        {0.8f, 0.8f, 0, 0.6f, {0.2f, 0.8f, 0, 1}},
    };
    for (const Case& c : cases) {
        confidence(c.c);
        EXPECT_FLOAT_EQ(fill->fillAmount(), c.fill) << c.c;
        EXPECT_NEAR(left->fillAmount(), c.left, 1e-6f) << c.c;
        EXPECT_NEAR(right->fillAmount(), c.right, 1e-6f) << c.c;
        EXPECT_FLOAT_EQ(head->tempValue, 2 * c.c - 1);
        // The three images share one colour, taken from the gradient at the confidence itself and
        // not at the two-sided value.
        for (Graphic* g : {static_cast<Graphic*>(fill), static_cast<Graphic*>(left), static_cast<Graphic*>(right)}) {
            EXPECT_NEAR(g->color.r, c.colour.r, 1e-5f) << c.c;
            EXPECT_NEAR(g->color.g, c.colour.g, 1e-5f) << c.c;
        }
    }
}

TEST_F(HeadBarTest, WordFollowsOnlyWhileTheRunMovesAndTheBarKeepsFollowing) {
    build();
    confidence(0.9f);
    EXPECT_EQ(word->text, "Normal") << "before the run the label keeps what it shows";

    gm->CanMove = true;
    confidence(0.9f);
    EXPECT_EQ(word->text, "Stunning");
    // 0.3 * 4 = 1.2, step 1. The word has to be one that the later confidence would replace, or
    // the freeze could not be seen.
    confidence(0.3f);
    EXPECT_EQ(word->text, "Plain");

    gm->CanMove = false;  // past the finish
    // 0.95 would choose "Stunning", so "Plain" staying on the label shows that CanMove gates the
    // word, while the fill ignores it.
    confidence(0.95f);
    EXPECT_EQ(word->text, "Plain") << "the word stays frozen";
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.95f) << "the bar still follows";
}

// wordFor returns an empty string for an empty list, but the bar must not write that over the
// label. Only the word is skipped; the fill goes on.
TEST_F(HeadBarTest, AnEmptyWordListLeavesTheLabel) {
    build({LevelSpec{.words = {}}});
    gm->CanMove = true;
    confidence(0.7f);
    EXPECT_EQ(word->text, "Normal");
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.7f);
}

// A bar with a plain transform sits in the world at the runner's position plus offset and takes
// the interface camera's angles.
TEST_F(HeadBarTest, SitsAboveTheBrideAndFacesTheInterfaceCamera) {
    build();
    runner->transform().setPosition({0.8f, 0, 42});
    confidence(0.5f);
    Vec3 p = head->transform().position();
    EXPECT_FLOAT_EQ(p.x, 0.8f);
    EXPECT_FLOAT_EQ(p.y, 2.5f);
    EXPECT_FLOAT_EQ(p.z, 42);
    Vec3 e = head->transform().eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3f);
    EXPECT_NEAR(e.y, 20, 1e-3f);

    runner->transform().setPosition({-0.5f, 0, 60});
    // One frame is enough for the jump: the bar is placed directly, without easing.
    frames(1);
    EXPECT_FLOAT_EQ(head->transform().position().z, 60);
}

// Once the bar hangs under a canvas with a RectTransform, it is no longer put at the world point
// itself. Its centre goes to the pixel where the main camera shows that point.
TEST_F(HeadBarTest, OnScreenTheBarSitsWhereItsPlaceAboveHerHeadShows) {
    build();
    world->beginConstruction();
    Object* camera = world->createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->transform().setLocalPosition({0, 4, -6});
    camera->transform().setLocalEulerAngles({25, 0, 0});
    Camera* lens = camera->addComponent<Camera>();
    Object* canvas = world->createObject("Canvas");
    canvas->addComponent<Canvas>();
    auto* scaler = canvas->addComponent<CanvasScaler>();
    scaler->scaleFactor = 2;  // two pixels per canvas unit
    Object* screen = world->createObject("GamePlayScreen", canvas);
    screen->addComponent<RectTransform>()->stretch();
    world->endConstruction();
    ASSERT_TRUE(world->system<UISystem>().setScreenSize(1080, 1920));
    head->object().setParent(screen);
    auto* rect = head->object().addComponent<RectTransform>();
    // Anchored to the top middle and not to a corner, so the result is right only if the anchor
    // and the canvas scale are both accounted for.
    rect->anchorMin = rect->anchorMax = {0.5f, 1};
    rect->sizeDelta = {240, 30};

    for (Vec3 at : {Vec3{0, 0, 8}, Vec3{1.2f, 0, 20}}) {
        runner->transform().setPosition(at);
        confidence(0.5f);
        Vec3 expected = lens->worldToScreenPoint(at + head->offset, {1080, 1920});
        // The rectangle is in pixels: a width of 240 canvas units at a scale of 2 reads 480.
        Rect r = rect->rect();
        EXPECT_NEAR(r.x + r.width / 2, expected.x, 0.01f) << at.z;
        EXPECT_NEAR(r.y + r.height / 2, expected.y, 0.01f) << at.z;
        EXPECT_NEAR(r.width, 480, 0.01f) << "sizes stay in canvas units";
    }
}

TEST_F(HeadBarTest, LevelTypePicksTheDesign) {
    struct Case {
        LevelProperties::EndingBasedOn type;
        bool aShown;
        const char* log;
    };
    const Case cases[] = {{LevelProperties::EndingBasedOn::Confidance, true, "Level Type : Confidance"},
                          {LevelProperties::EndingBasedOn::Fat, false, "Level Type : Fat"}};
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so the session is closed and opened again for
        // each case. The final TearDown then closes the last one.
        TearDown();
        SetUp();
        build({LevelSpec{.type = c.type}});
        frames(1);
        EXPECT_EQ(barA->activeSelf(), c.aShown) << c.log;
        EXPECT_EQ(barB->activeSelf(), !c.aShown) << c.log;
        EXPECT_TRUE(logged(c.log));
        EXPECT_EQ(head->WordsList, kFiveWords);
    }
    // The stairs ending switches to the confidence design on a fat level.
    head->SwitchBar(LevelProperties::EndingBasedOn::Confidance);
    // The pointers still lead to the last case's scene, the fat level, where Bar_B was showing.
    // One call has to swap both objects, not just show the other.
    EXPECT_TRUE(barA->activeSelf());
    EXPECT_FALSE(barB->activeSelf());
}

// Levels count from 1 and the list holds two, so 5, 0 and -1 all fall outside. The bar reports
// this once through analytics with theme and number in the text, then disables itself.
TEST_F(HeadBarTest, ALevelOutsideTheDefaultListSwitchesTheBarOffWithAnError) {
    struct Case {
        int levelNo;
        bool descriptor;
        GameManager::GameTheme theme;
        const char* text;
    };
    const Case cases[] = {
        {5, true, GameManager::GameTheme::Default,
         "BarOnHead disabled because index was out of bounds! Theme : Default, LevelNo : 5"},
        {0, false, GameManager::GameTheme::Default,
         "BarOnHead disabled because index was out of bounds! Theme : Default, LevelNo : 0"},
        {-1, true, GameManager::GameTheme::Default,
         "BarOnHead disabled because index was out of bounds! Theme : Default, LevelNo : -1"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Stored before build, so the number is in place before the bar comes up.
        GameData::LevelNo(c.levelNo);
        build({LevelSpec{.descriptor = c.descriptor}, LevelSpec{}});
        gm->SelectedTheme = c.theme;
        gm->CanMove = true;
        confidence(0.9f);
        EXPECT_EQ(platformEvents("analytics_error", c.text), 1) << c.text;
        EXPECT_FALSE(head->enabled());
        // An enabled bar would now show "Drab" and a fill of 0.1. CanMove is true, so the frozen
        // word after a run cannot be what keeps "Normal" here.
        confidence(0.1f);
        EXPECT_EQ(word->text, "Normal") << "the bar keeps its last state";
        EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f) << "an image's own fill, never touched";
    }
}

TEST_F(HeadBarTest, KeyCounterShowsKeysOutOfThreeWhenShown) {
    build();
    world->beginConstruction();
    Object* keyBar = world->createObject("KeyBar");
    auto* keys = keyBar->addComponent<KeyBarHandler>();
    keys->_KeyTxt = world->createObject("Count", keyBar)->addComponent<Text>();
    world->endConstruction();
    EXPECT_EQ(keys->_KeyTxt->text, "0/3") << "no keys stored yet";

    GameData::Store().setInt("KeyVal", 2);
    EXPECT_EQ(keys->_KeyTxt->text, "0/3") << "read when shown, not every frame";
    // Switching the object off and on is what makes the counter read the store again.
    keyBar->setActive(false);
    keyBar->setActive(true);
    EXPECT_EQ(keys->_KeyTxt->text, "2/3");
}

TEST_F(HeadBarTest, HintZoneShowsItsPictureWhileTheBrideIsInside) {
    build();
    Texture texture;
    texture.width = 96;
    texture.height = 48;
    Sprite picture;
    picture.texture = &texture;

    world->beginConstruction();
    Object* canvas = world->createObject("Canvas");
    canvas->addComponent<Canvas>();
    Object* hintBar = world->createObject("_HintBar", canvas);
    hintBar->addComponent<RectTransform>();
    Object* hintImg = world->createObject("HintImg", hintBar);
    auto* rect = hintImg->addComponent<RectTransform>();
    rect->sizeDelta = {200, 200};
    auto* image = hintImg->addComponent<UIImage>();
    hintBar->setActive(false);
    gm->_HintBar = hintBar;
    gm->HintImg = hintImg;
    auto* zone = world->createObject("Hint")->addComponent<HintShow>();
    zone->ItemtoShow = &picture;
    auto* zoneBox = zone->object().addComponent<BoxCollider>();
    Object* squadMember = world->createObject("Follower");
    auto* other = squadMember->addComponent<BoxCollider>();
    // The tag tells the bride from the squad member; both carry the same kind of collider.
    runner->object().setTag("Player");
    auto* brideBox = runner->object().addComponent<BoxCollider>();
    world->endConstruction();
    (void)zoneBox;

    // The trigger callbacks are called directly, so no physics step is needed and it does not
    // matter where the boxes stand.
    zone->onTriggerEnter(*other);
    EXPECT_FALSE(hintBar->activeSelf()) << "only the bride opens the hint";
    zone->onTriggerEnter(*brideBox);
    EXPECT_TRUE(hintBar->activeSelf());
    EXPECT_EQ(image->sprite.get(), &picture);
    // The rectangle takes the picture's own 96 x 48 in place of the 200 x 200 it was built with.
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 96);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 48);
    // Someone else leaving must not close the hint while the bride is still inside.
    zone->onTriggerExit(*other);
    EXPECT_TRUE(hintBar->activeSelf());
    zone->onTriggerExit(*brideBox);
    EXPECT_FALSE(hintBar->activeSelf());
}

TEST_F(HeadBarTest, ProgressBarsStartWithTheFirstPress) {
    build();
    AnimatorController controller;
    controller.parameters = {{.name = "ResetVal", .type = AnimatorParameterType::Bool}};
    controller.layers = {AnimatorLayer{.name = "Base", .states = {{.name = "Rest"}}, .defaultState = "Rest"}};
    world->beginConstruction();
    Object* bars = world->createObject("ProgressBar");
    auto* handler = bars->addComponent<ProgressBarHandler>();
    std::vector<Animator*> animators;
    for (int i = 0; i < 2; ++i) {
        auto* a = world->createObject("Segment" + std::to_string(i), bars)->addComponent<Animator>();
        a->controller = &controller;
        animators.push_back(a);
        handler->Bars.emplace_back(a);
    }
    handler->Bars.emplace_back();  // an unset entry is skipped
    world->endConstruction();

    // Frames alone must not start the bars; without this check a handler that started them at once
    // would pass as well.
    frames(3);
    for (auto* a : animators) EXPECT_FALSE(a->getBool("ResetVal"));
    // Pressed is static, so the press can be given without building a touch field. The handler
    // looks at it in its frame update, hence the single frame after it.
    FixedTouchField::Pressed = true;
    frames(1);
    for (auto* a : animators) EXPECT_TRUE(a->getBool("ResetVal"));
}

}  // namespace
