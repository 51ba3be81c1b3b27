// Resources below a content root: what each kind of file loads as, caching, refusals with their
// reasons, loads over a frame, releasing what nothing refers to any more, and parses shared by worlds.
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/World.h"
#include "tests/support/Swatch.h"
#include "tests/support/TempDir.h"

using namespace engine;
using test_support::Swatch;

namespace {

// Holds an asset the way game components do, and asks for a load from inside a frame.
class Holder : public Component {
public:
    void reflect(Reflector& r) override { r.field("swatch", swatch); }
    void update() override {
        // The null check makes this a single request: without it each update would replace the
        // request with a new one, and the test would lose sight of the first.
        if (!request && !askFor.empty()) request = world().system<Resources>().loadAsync(askFor);
    }
    Ref<Swatch> swatch;
    std::string askFor;
    // Stays set after the load is done, so a test can look at it between frames.
    std::shared_ptr<ResourceRequest> request;
};

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Types are registered before any load, so that files naming the kind Swatch can be built.
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its
        // content root.
        world.types().addAsset<Swatch>();
        world.types().add<Holder>("Holder");
        ASSERT_TRUE(res.setRoot(AISLE_SOURCE_DIR "/tests/fixtures/content"));
    }
    World world;
    // Members are initialised in the order they are declared, so world has to stay above this
    // line, which already uses it.
    Resources& res = world.system<Resources>();
};

TEST_F(ResourcesTest, EachKindOfFileLoadsAsItsKind) {
    struct Case {
        const char* path;
        const char* kind;
    };
    // A name may be given with or without its extension. Palette is a catalogue file: its entries
    // load as assets of their own, while the file itself loads as text.
    const Case cases[] = {{"Swatches/Red", "Swatch"},     {"Palette/Blue", "Swatch"},       {"Objs/Badge", "Prefab"},
                          {"Levels/Level1", "TextAsset"}, {"Notes/intro.txt", "TextAsset"}, {"Palette", "TextAsset"},
                          {"Swatches/Red.json", "Swatch"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AssetObject* a = res.load(c.path);
        ASSERT_NE(a, nullptr) << res.errors().text();
        EXPECT_STREQ(a->kind(), c.kind);
        // The same pointer has to come back, not an equal copy, since other assets and components
        // refer to the object itself.
        EXPECT_EQ(res.load(c.path), a) << "cached by name";
    }
    EXPECT_TRUE(res.errors().empty()) << res.errors().text();

    auto* red = res.load<Swatch>("Swatches/Red");
    EXPECT_EQ(red->name, "Swatches/Red");
    EXPECT_EQ(red->color.r, 1.0f);
    EXPECT_EQ(red->color.g, 0.0f);
    EXPECT_FLOAT_EQ(red->weight, 1.5f);
    // Catalogue entries take the catalogue's default kind and may refer to each other.
    auto* green = res.load<Swatch>("Palette/Green");
    // Fatal, because the next line reads through both pointers.
    ASSERT_TRUE(green && green->next);
    // A reference inside a catalogue leads to the same cached object as loading that entry by its
    // own name.
    EXPECT_EQ(green->next.get(), res.load<Swatch>("Palette/Blue"));

    auto* level = res.load<TextAsset>("Levels/Level1");
    // The json member is indexed next, which makes sense only when the text was parsed as JSON.
    ASSERT_TRUE(level->isJson);
    EXPECT_EQ(level->json["items"][1]["kind"], "Cake");
    EXPECT_EQ(res.load<TextAsset>("Notes/intro.txt")->text, "Walk down the aisle.\n");
    EXPECT_FALSE(res.load<TextAsset>("Notes/intro.txt")->isJson);
    // The recorded path starts below the content root, with the resources folder and the extension
    // that the name leaves out.
    EXPECT_EQ(res.loadPrefab("Objs/Badge")->file, "resources/Objs/Badge.json");
    auto json = res.loadJson("Levels/Level1");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["lanes"], 3);
}

TEST_F(ResourcesTest, RefusalsSayWhy) {
    struct Case {
        const char* path;
        const char* kind;  // empty: load() of any kind
        const char* fragment;
    };
    // Names that climb out with .. or start at the file system's root are refused as names, not
    // reported as missing files. The other rows cover a wrong kind, a prefab with two roots, an
    // unregistered kind and text that does not parse.
    const Case cases[] = {
        {"Nope/Thing", "", "no resource \"Nope/Thing\" (no file resources/Nope/Thing.json and no catalogue entry)"},
        {"Palette/Purple", "", "no resource \"Palette/Purple\""},
        {"../build", "", "\"../build\" is not a resource name"},
        {"/etc/passwd", "", "is not a resource name"},
        {"Objs/Badge", "Swatch", "\"Objs/Badge\" is a Prefab, not a Swatch"},
        {"Objs/Two", "", "resources/Objs/Two.json: a prefab has exactly one root object, found 2"},
        {"Bad/UnknownKind", "", "resources/Bad/UnknownKind.json: unknown asset kind \"Gizmo\" for \"Bad/UnknownKind\""},
        {"Bad/Malformed", "", "resources/Bad/Malformed.json: malformed JSON at line 2, column 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Emptied for each case, so that the fragment has to come from this load and not from an
        // earlier one.
        world.log().clear();
        // An empty kind starts with the terminating zero and so counts as false, which picks the
        // untyped load.
        AssetObject* a = *c.kind ? res.loadAsset(c.path, c.kind) : res.load(c.path);
        EXPECT_EQ(a, nullptr);
        EXPECT_TRUE(world.log().contains(c.fragment))
            << (world.log().lines().empty() ? "" : world.log().lines().back().text);
    }
    // The typed form refuses in the same way: the file exists but loads as a TextAsset, so the
    // result is null and not a wrong cast.
    EXPECT_EQ(res.load<Swatch>("Notes/intro.txt"), nullptr);
}

TEST_F(ResourcesTest, FieldErrorsInAssetFilesNameTheAssetAndField) {
    auto* bad = res.load<Swatch>("Bad/BadField");
    ASSERT_NE(bad, nullptr) << "a field problem does not refuse the asset";
    // The green channel is still read although weight is refused, so one bad field does not cost
    // the others their values.
    EXPECT_EQ(bad->color.g, 1.0f);
    EXPECT_TRUE(res.errors().contains(
        R"(resources/Bad/BadField.json: asset "Bad/BadField" (Swatch), field weight: expected a number, got "heavy")"))
        << res.errors().text();
}

TEST(ResourcesRoot, IsRequiredAndChecked) {
    // A plain world instead of the fixture, which would already have set a root.
    World world;
    Resources& res = world.system<Resources>();
    EXPECT_EQ(res.load("Swatches/Red"), nullptr);
    EXPECT_TRUE(world.log().contains("no content root is set"));
    EXPECT_FALSE(res.setRoot(AISLE_SOURCE_DIR "/tests/fixtures/no-such-dir"));
    EXPECT_TRUE(world.log().contains("no-such-dir\" is not a directory"));
    // A refused directory is not kept: the root stays empty, as it was before the call.
    EXPECT_TRUE(res.root().empty());
}

TEST_F(ResourcesTest, AsyncLoadsCompleteAtTheEndOfTheNextFrame) {
    auto early = res.loadAsync("Swatches/Red");
    int calls = 0;
    // Setting the callback after loadAsync() returns is early enough, because the request cannot
    // finish before a frame ends.
    early->completed = [&](ResourceRequest& r) {
        ++calls;
        EXPECT_TRUE(r.isDone());
    };
    EXPECT_FALSE(early->isDone());
    EXPECT_EQ(early->progress(), 0.0f);
    EXPECT_FALSE(res.isLoaded("Swatches/Red")) << "nothing is read before a frame ends";
    world.step(0.02f);
    ASSERT_TRUE(early->isDone());
    EXPECT_EQ(early->progress(), 1.0f);
    // The request hands out the cached asset, so a later plain load gives the same pointer.
    EXPECT_EQ(early->resultAs<Swatch>(), res.load<Swatch>("Swatches/Red"));
    // A further frame shows that the callback is not called again for a finished request.
    world.step(0.02f);
    EXPECT_EQ(calls, 1);

    // Asked for during a frame: not done at the end of that same frame.
    Object* o = world.createObject("Asker");
    auto* h = o->addComponent<Holder>();
    h->askFor = "Palette/Green";
    // The component's update asks for the load in this frame, so the request is one frame later
    // than one made between frames: it is done at the end of the next step.
    world.step(0.02f);
    ASSERT_TRUE(h->request);
    EXPECT_FALSE(h->request->isDone());
    world.step(0.02f);
    EXPECT_TRUE(h->request->isDone());
    EXPECT_NE(h->request->resultAs<Swatch>(), nullptr);

    // A failed load also counts as done. Code that waits has to look at result(), which is null,
    // and finds the reason in the request's own errors.
    auto missing = res.loadAsync("Nope/Thing");
    world.step(0.02f);
    EXPECT_TRUE(missing->isDone());
    EXPECT_EQ(missing->result(), nullptr);
    EXPECT_TRUE(missing->errors().contains("no resource \"Nope/Thing\""));
}

TEST_F(ResourcesTest, UnloadReleasesOnlyWhatNothingRefersTo) {
    Ref<Swatch> green = res.load<Swatch>("Palette/Green");  // refers to Palette/Blue
    // The returned pointer is dropped, and a plain pointer would not hold the asset anyway; a Ref
    // does.
    res.load("Swatches/Red");
    res.load("Levels/Level1");
    Object* o = world.createObject("User");
    o->addComponent<Holder>()->swatch = res.load<Swatch>("Bad/BadField");
    // Green, the Blue it refers to, Red, Level1 and BadField.
    EXPECT_EQ(res.loadedCount(), 5u);

    EXPECT_EQ(res.unloadUnusedAssets(), 2);
    EXPECT_FALSE(res.isLoaded("Swatches/Red"));
    EXPECT_FALSE(res.isLoaded("Levels/Level1"));
    EXPECT_TRUE(res.isLoaded("Palette/Green"));
    EXPECT_TRUE(res.isLoaded("Palette/Blue")) << "held by Green's field";
    EXPECT_TRUE(res.isLoaded("Bad/BadField")) << "held by a component";

    // Dropping the last holders releases a chain in one call.
    green.reset();
    // Destroyed at once, so the component's reference is gone before the count below without a
    // frame in between.
    world.destroyImmediate(o);
    // Green, Blue and BadField. Blue is held by Green alone, so it becomes free only once Green
    // goes, and the same call has to notice that.
    EXPECT_EQ(res.unloadUnusedAssets(), 3);
    EXPECT_EQ(res.loadedCount(), 0u);

    // Loading again after release gives a fresh, complete asset.
    auto* again = res.load<Swatch>("Palette/Green");
    ASSERT_TRUE(again && again->next);
    EXPECT_EQ(again->next->name, "Palette/Blue");

    res.requestGarbageCollection();
    // Two requests in a row are counted separately, not merged into one.
    res.requestGarbageCollection();
    EXPECT_EQ(res.garbageCollectionRequests(), 2);
}

}  // namespace

// Worlds that share their parsed files see a file as it is now: one whose text changed is parsed
// again, and one that does not parse is reported by every world that loads it.
TEST(ResourcesParsedContent, SharedParsesFollowTheFilesText) {
    test_support::TempDir root("aisle-parsed");
    std::filesystem::create_directories(root.path() / "resources" / "Notes");
    // The stream is a temporary, destroyed at the end of the statement. That flushes and closes
    // the file before a world reads it.
    auto write = [&](const char* text) { std::ofstream(root.path() / "resources" / "Notes" / "n.json") << text; };
    // Outlives the worlds, which are made anew for each case, so this is what carries parses from
    // one to the next.
    auto parsed = std::make_shared<ParsedContent>();
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // The order matters: the same text twice, then a change, then broken text twice, then good
    // text again. The second broken case checks that a world reports the fault itself even when an
    // earlier world has met the same text.
    const Case cases[] = {{R"({"n": 1})", 1},          {R"({"n": 1})", 1},          {R"({"n": 2})", 2},
                          {R"({"n": )", std::nullopt}, {R"({"n": )", std::nullopt}, {R"({"n": 2})", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        // A new world has no loaded resources of its own, so an old value could only come from the
        // shared parses.
        World world;
        Resources& res = world.system<Resources>();
        ASSERT_TRUE(res.setRoot(root.str()));
        res.shareParsedContent(parsed);
        auto json = res.loadJson("Notes/n");
        // Fatal, so that the value is read below only when there is one.
        ASSERT_EQ(json.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_EQ((*json)["n"], *c.value);
        } else {
            ASSERT_EQ(res.errors().list().size(), 1u);
            EXPECT_NE(res.errors().list().front().text().find("malformed JSON"), std::string::npos);
        }
    }
}
