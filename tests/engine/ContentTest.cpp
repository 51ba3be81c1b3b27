// Loading object trees, prefab instances with overrides, template copies, the error messages of
// bad content, the writer and the dumps.
#include "engine/Content.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/Resources.h"
#include "engine/World.h"
#include "tests/support/Swatch.h"

using namespace engine;
using test_support::Swatch;

namespace {

enum class Mood { Calm, Happy, Angry };

}  // namespace

// The specialization has to sit outside the unnamed namespace, because it belongs to a template of
// engine, and before Probe::reflect, which uses Mood as a field. Its names are the texts accepted
// in content, written in dumps and listed in the error for an unknown value, in this order.
template <>
struct engine::EnumNames<Mood> {
    static const std::vector<std::pair<Mood, const char*>>& list() {
        static const std::vector<std::pair<Mood, const char*>> names = {
            {Mood::Calm, "Calm"}, {Mood::Happy, "Happy"}, {Mood::Angry, "Angry"}};
        return names;
    }
};

namespace {

// A plain struct with its own reflect can be a field or a list element. Errors inside it carry the
// whole path, such as slots[1].count.
struct Slot {
    std::string label;
    int count = 0;
    Ref<Swatch> swatch;
    void reflect(Reflector& r) {
        r.field("label", label);
        r.field("count", count);
        r.field("swatch", swatch);
    }
};

class Marker : public Component {
public:
    void reflect(Reflector& r) override { r.field("id", id); }
    int id = 0;
};

// BaseMark is never registered as a type. A Ref<BaseMark> can still resolve to the registered
// FancyMark, while a BaseMark added in code cannot be copied by instantiate.
class BaseMark : public Component {};
class FancyMark : public BaseMark {
public:
    void reflect(Reflector& r) override { r.field("shine", shine); }
    float shine = 0;
};

// Shared by every Probe in any world, so it has to be cleared before a test compares it as a
// whole.
std::vector<std::string> journal;

// Holds one field of each kind the tests load: numbers, text, an enum, vectors, lists, nested
// structs, and references to objects, components, assets and prefabs.
class Probe : public Component {
public:
    // The names given here are the JSON keys. The same function serves loading, writing and
    // dumping, so renaming a key changes all three, and a key not listed here is reported as an
    // unknown field.
    void reflect(Reflector& r) override {
        r.field("speed", speed);
        r.field("lives", lives);
        r.field("armed", armed);
        r.field("label", label);
        r.field("mood", mood);
        r.field("offset", offset);
        r.field("tint", tint);
        r.field("steps", steps);
        r.field("slot", slot);
        r.field("slots", slots);
        r.field("target", target);
        r.field("head", head);
        r.field("marker", marker);
        r.field("base", base);
        r.field("swatch", swatch);
        r.field("spawn", spawn);
    }
    // Awake must already see every field and reference of the tree it was built with.
    void awake() override {
        // Reads through the references instead of just testing them, so an entry proves that the
        // target's name and the marker's id were already set. An empty reference is logged as "-".
        journal.push_back("awake " + label + " target=" + (target ? target->name : "-") +
                          " marker=" + (marker ? std::to_string(marker->id) : "-"));
    }
    void onEnable() override { journal.push_back("enable " + label); }

    float speed = 0;
    int lives = 0;
    bool armed = false;
    std::string label;
    Mood mood = Mood::Calm;
    Vec3 offset;
    Color tint;
    std::vector<int> steps;
    Slot slot;
    std::vector<Slot> slots;
    Ref<Object> target;
    Ref<Transform> head;
    Ref<Marker> marker;
    Ref<BaseMark> base;
    Ref<Swatch> swatch;
    Ref<Prefab> spawn;
};

class ContentTest : public ::testing::Test {
protected:
    // Types must be registered before any content is built, since components are made from their
    // "$type" name. A failed assertion here also keeps the test body from running.
    void SetUp() override {
        journal.clear();
        world.types().add<Probe>("Probe");
        world.types().add<Marker>("Marker");
        world.types().add<FancyMark>("FancyMark");
        world.types().addAsset<Swatch>();
        ASSERT_TRUE(resources().setRoot(AISLE_SOURCE_DIR "/tests/fixtures/content"));
    }
    Resources& resources() { return world.system<Resources>(); }

    // Only text that fails to parse fails the test here, and it yields an empty list. Errors in
    // the content itself are left in errors for the caller to check. The file name is just a label
    // for messages; nothing is read from disk under it.
    std::vector<Object*> build(const std::string& text, const std::string& file = "snippet.json") {
        auto json = parseContent(text, file, errors);
        EXPECT_TRUE(json) << errors.text();
        return json ? buildObjectTree(world, *json, file, errors) : std::vector<Object*>{};
    }

    World world;
    // Collects messages over successive calls, so a test that parses several texts clears it in
    // between.
    ContentErrors errors;
};

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// References are paths that start at a root's name. The marker's index counts only components of
// the named type, so index 1 skips the FancyMark and means the Marker with id 2. Assets appear in
// both accepted forms, a bare string and an {"asset": ...} object.
const char* kEveryKind = R"({ "objects": [
  { "name": "Runner", "tag": "Player", "layer": 3, "position": [1, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
    "components": [
      { "$type": "Probe", "speed": 5.5, "lives": 3, "armed": true, "label": "runner", "mood": "Happy",
        "offset": [1, 2, 3], "tint": "#FF000080", "steps": [1, 2, 3],
        "slot": { "label": "veil", "count": 2, "swatch": { "asset": "Palette/Blue" } },
        "slots": [ { "label": "a" }, { "label": "b", "count": 4, "swatch": "Swatches/Red" } ],
        "target": { "object": "Finish" },
        "head": { "object": "Runner/Model/Head" },
        "marker": { "object": "Runner/Model", "component": "Marker", "index": 1 },
        "base": { "object": "Runner/Model" },
        "swatch": "Palette/Green", "spawn": "Objs/Badge" } ],
    "children": [
      { "name": "Model", "position": [0, 0, 1],
        "components": [ { "$type": "Marker", "id": 1 }, { "$type": "FancyMark", "shine": 0.5 },
                        { "$type": "Marker", "id": 2 } ],
        "children": [ { "name": "Head", "position": [0, 1, 0] } ] } ] },
  { "name": "Finish", "active": false, "components": [ { "$type": "Probe", "label": "finish", "$enabled": false } ] } ] })";

// Loads the text above and checks each value, then the placement, and last the lifecycle calls.
TEST_F(ContentTest, LoadsEveryFieldKindAndReference) {
    auto roots = build(kEveryKind);
    ASSERT_TRUE(errors.empty()) << errors.text();
    ASSERT_EQ(roots.size(), 2u);
    Object* runner = roots[0];
    auto* p = runner->getComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(runner->tag(), "Player");
    EXPECT_EQ(runner->layer, 3);
    EXPECT_FLOAT_EQ(p->speed, 5.5f);
    EXPECT_EQ(p->lives, 3);
    EXPECT_TRUE(p->armed);
    EXPECT_EQ(p->label, "runner");
    EXPECT_EQ(p->mood, Mood::Happy);
    EXPECT_EQ(p->offset, Vec3(1, 2, 3));
    // The fourth pair of hex digits is alpha: 0x80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(p->tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(p->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->slot.count, 2);
    ASSERT_EQ(p->slots.size(), 2u);
    EXPECT_EQ(p->slots[1].count, 4);
    ASSERT_TRUE(p->slots[1].swatch);
    EXPECT_EQ(p->slots[1].swatch->name, "Swatches/Red");
    ASSERT_TRUE(p->slot.swatch);
    EXPECT_EQ(p->slot.swatch->color.b, 1.0f);
    // A reference to a root written later in the file.
    EXPECT_EQ(p->target.get(), roots[1]);
    // A reference that names only an object resolves by the type of the field, here to that
    // object's Transform.
    EXPECT_EQ(p->head.get(), &runner->find("Model/Head")->transform());
    ASSERT_TRUE(p->marker);
    EXPECT_EQ(p->marker->id, 2);
    // A base-type reference finds the subclass.
    ASSERT_TRUE(p->base);
    EXPECT_FLOAT_EQ(static_cast<FancyMark*>(p->base.get())->shine, 0.5f);
    // Green holds a reference to another swatch, so loading one asset must also load those it
    // refers to.
    ASSERT_TRUE(p->swatch && p->swatch->next);
    EXPECT_EQ(p->swatch->next->name, "Palette/Blue");
    ASSERT_TRUE(p->spawn);
    EXPECT_EQ(p->spawn->name, "Objs/Badge");

    // Placement is local to the parent.
    Object* head = runner->find("Model/Head");
    // The root sits at x = 1 with scale 2 and a yaw of 90 degrees, which turns +Z onto +X. Model's
    // local (0, 0, 1) becomes (2, 0, 0), giving x = 3; Head's local y of 1 becomes 2.
    expectNear(runner->find("Model")->transform().position(), {3, 0, 0});
    expectNear(head->transform().position(), {3, 2, 0});
    expectNear(head->transform().lossyScale(), {2, 2, 2});

    // Lifecycle after everything was set; the hidden object got none.
    EXPECT_EQ(journal, (std::vector<std::string>{"awake runner target=Finish marker=2", "enable runner"}));
    EXPECT_FALSE(roots[1]->activeSelf());
    EXPECT_FALSE(roots[1]->getComponent<Probe>()->enabled());
}

// Override keys use the names written in the prefab: Badge is addressed as Badge even though the
// same override renames it to Star. References from elsewhere in the file use the final names, as
// in "Squad/Leader/Star" and "Second/Extra".
TEST_F(ContentTest, PrefabInstancesNestAndTakeOverrides) {
    auto roots = build(R"({ "objects": [
      { "prefab": "Objs/Squad", "name": "Squad", "position": [0, 0, 69],
        "overrides": { "Squad/Leader": { "active": false, "components": { "Probe": { "label": "boss" } } },
                       "Squad/Leader/Badge": { "name": "Star", "components": { "Marker": { "id": 9 } } } } },
      { "prefab": "Objs/Squad", "name": "Second", "tag": "Ally",
        "components": [ { "$type": "Marker", "id": 40 } ],
        "children": [ { "name": "Extra" } ] },
      { "name": "Watcher", "components": [ { "$type": "Probe", "label": "watcher",
          "target": { "object": "Second/Extra" }, "marker": { "object": "Squad/Leader/Star" } } ] } ] })");
    ASSERT_TRUE(errors.empty()) << errors.text();
    ASSERT_EQ(roots.size(), 3u);
    Object* squad = roots[0];
    Object* second = roots[1];
    // The instance gives no tag, so the prefab's own is kept; the second instance replaces it with
    // Ally.
    EXPECT_EQ(squad->tag(), "Enemy");
    expectNear(squad->transform().position(), {0, 0, 69});
    Object* leader = squad->find("Leader");
    ASSERT_NE(leader, nullptr);
    EXPECT_FALSE(leader->activeSelf());
    EXPECT_EQ(leader->getComponent<Probe>()->label, "boss");
    ASSERT_NE(squad->find("Leader/Star"), nullptr);
    EXPECT_EQ(squad->find("Leader/Star")->getComponent<Marker>()->id, 9);

    // The second instance is untouched by the first one's overrides, and its own references
    // (written as "Squad/..." in the prefab) point inside it even though it was renamed.
    EXPECT_EQ(second->name, "Second");
    EXPECT_EQ(second->tag(), "Ally");
    EXPECT_EQ(second->find("Leader/Badge")->getComponent<Marker>()->id, 7);
    auto* top = second->getComponent<Probe>();
    EXPECT_EQ(top->target.get(), second->find("Leader"));
    EXPECT_EQ(top->marker.get(), second->find("Leader/Badge")->getComponent<Marker>());
    EXPECT_EQ(second->find("Leader")->getComponent<Probe>()->head.get(), &second->transform());
    // Components listed on an instance are added to the prefab root's own, and children likewise,
    // which is why the watcher can refer to Extra.
    EXPECT_EQ(second->getComponent<Marker>()->id, 40);
    ASSERT_TRUE(top->swatch);
    EXPECT_EQ(top->swatch.get(), squad->getComponent<Probe>()->swatch.get()) << "assets are shared";

    auto* watcher = roots[2]->getComponent<Probe>();
    EXPECT_EQ(watcher->target.get(), second->find("Extra"));
    EXPECT_EQ(watcher->marker->id, 9);

    // Only shown objects woke; each with its references already in place.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "awake squad target=Leader marker=9"), journal.end());
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.starts_with("awake boss"); }), 0);
}

TEST_F(ContentTest, PrefabsFromResourcesInstantiateFresh) {
    Prefab* squad = resources().loadPrefab("Objs/Squad");
    ASSERT_NE(squad, nullptr);
    Object* holder = world.createObject("Holder");
    holder->transform().setLocalPosition({0, 0, 100});
    // Given only a parent, the copy keeps its local placement, so it ends up where the holder is.
    Object* a = instantiate(*squad, holder);
    // Given a position and rotation, the copy is placed by them in the world. The yaw of 90
    // degrees swings Leader's offset from +Z onto +X, so it stands at 5 + 2 = 7.
    Object* b = instantiate(*squad, Vec3{5, 0, 0}, Quat::euler({0, 90, 0}));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->parent(), holder);
    expectNear(a->transform().position(), {0, 0, 100});
    expectNear(b->transform().position(), {5, 0, 0});
    expectNear(b->find("Leader")->transform().position(), {7, 0, 0});
    EXPECT_NE(a->find("Leader"), b->find("Leader"));
    EXPECT_EQ(b->getComponent<Probe>()->target.get(), b->find("Leader"));
    // Templates are data: nothing of them exists in any scene.
    EXPECT_EQ(world.findObjectsOfType<Probe>(true).size(), 4u);
}

// A reference to something inside the copied tree must lead to the matching part of the copy.
// References to outside objects and to assets keep pointing at the same thing as in the original.
TEST_F(ContentTest, InstantiateRemapsInsideReferencesAndKeepsOutsideOnes) {
    auto roots = build(R"({ "objects": [
      { "name": "Anchor" },
      { "name": "Rig", "position": [1, 0, 0], "components": [ { "$type": "Probe", "label": "rig", "speed": 2,
          "target": { "object": "Rig/Arm" }, "head": { "object": "Anchor" },
          "marker": { "object": "Rig/Arm" }, "swatch": "Swatches/Red",
          "slots": [ { "label": "s", "swatch": "Palette/Blue" } ] } ],
        "children": [ { "name": "Arm", "active": false, "position": [0, 2, 0],
          "components": [ { "$type": "Marker", "id": 5, "$enabled": false } ] } ] } ] })");
    ASSERT_TRUE(errors.empty()) << errors.text();
    Object* anchor = roots[0];
    Object* rig = roots[1];
    // Drops the entries made while the original was built, so that the comparison below sees only
    // the copy waking.
    journal.clear();

    Object* copy = instantiate(*rig);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Rig");
    EXPECT_NE(copy, rig);
    Object* arm = copy->find("Arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_FALSE(arm->activeSelf());
    expectNear(arm->transform().position(), {1, 2, 0});
    auto* p = copy->getComponent<Probe>();
    EXPECT_FLOAT_EQ(p->speed, 2);
    // Had the reference been copied as it stood, it would still lead to the original's Arm, and
    // changes made through the copy would reach the original.
    EXPECT_EQ(p->target.get(), arm);
    EXPECT_EQ(p->marker.get(), arm->getComponent<Marker>());
    EXPECT_EQ(arm->getComponent<Marker>()->id, 5);
    EXPECT_FALSE(arm->getComponent<Marker>()->enabled());
    EXPECT_EQ(p->head.get(), &anchor->transform());
    EXPECT_EQ(p->swatch.get(), rig->getComponent<Probe>()->swatch.get());
    EXPECT_EQ(p->slots.at(0).swatch.get(), rig->getComponent<Probe>()->slots.at(0).swatch.get());
    EXPECT_EQ(rig->getComponent<Probe>()->target.get(), rig->find("Arm")) << "the original is unchanged";
    // The marker is already reachable in awake although it is disabled and its object inactive, so
    // references are remapped before any lifecycle call, and for hidden parts too.
    EXPECT_EQ(journal, (std::vector<std::string>{"awake rig target=Arm marker=5", "enable rig"}));

    // A copy of a copy placed under a parent keeps its local placement.
    Object* nested = instantiate(*copy, anchor);
    EXPECT_EQ(nested->parent(), anchor);
    EXPECT_EQ(nested->getComponent<Probe>()->target.get(), nested->find("Arm"));
    // The given position replaces the original's (1, 0, 0) rather than being added to it.
    Object* placed = instantiate(*rig, Vec3{0, 0, 9}, Quat::identity());
    expectNear(placed->transform().position(), {0, 0, 9});

    // A component the registry cannot make is left out of the copy, and said so.
    rig->find("Arm")->addComponent<BaseMark>();
    ContentErrors copyErrors;
    Object* partial = instantiate(*rig, nullptr, &copyErrors);
    EXPECT_EQ(partial->find("Arm")->getComponent<BaseMark>(), nullptr);
    EXPECT_EQ(partial->find("Arm")->getComponent<Marker>()->id, 5);
    EXPECT_TRUE(copyErrors.contains(
        R"(copy of "Rig": object "Rig/Arm", component BaseMark: cannot copy this component: its type is not registered)"))
        << copyErrors.text();
}

// One row of the error table: a piece of faulty content and a text that the resulting messages
// must contain.
struct BadContent {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits only.
    const char* name;
    const char* objects;  // entries of the "objects" list, before a good "Ok" object
    // Matched as a part of the message, so a row may leave out the file or object prefix when
    // another row already covers it.
    const char* fragment;
};

class ContentErrorsTest : public ContentTest, public ::testing::WithParamInterface<BadContent> {};

// Puts the faulty entry in front of a good object and builds both. The message must reach the
// caller's error list as well as the world's log, and the good object must still be built, so one
// fault does not stop the load.
TEST_P(ContentErrorsTest, NamesFileObjectComponentFieldAndReason) {
    const BadContent& c = GetParam();
    auto roots = build(std::string(R"({ "objects": [ )") + c.objects + R"(, { "name": "Ok" } ] })");
    EXPECT_TRUE(errors.contains(c.fragment)) << "got:\n" << errors.text();
    EXPECT_TRUE(world.log().contains(c.fragment));
    // Has to stop the test on an empty list, because calling back() on it would be undefined.
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.back()->name, "Ok") << "the rest of the file still loads";
}

// Indexes in messages and override keys count from 0: slots[1] is the second slot, and Marker[1]
// asks for a second Marker on Badge. With a single Marker on the object only index 0 is valid, so
// index 1 is reported as past them. The cycle is reported in the file that closes it, B, with the
// whole chain from Cycle/A back to itself.
const BadContent kBadContent[] = {
    {"UnknownComponent", R"({ "name": "A", "components": [ { "$type": "Nope" } ] })",
     R"(snippet.json: object "A", component Nope: unknown component type "Nope")"},
    {"UnknownField",
     R"({ "name": "A", "children": [ { "name": "B", "components": [ { "$type": "Probe", "sped": 1 } ] } ] })",
     R"(snippet.json: object "A/B", component Probe, field sped: unknown field)"},
    {"WrongType", R"({ "name": "A", "components": [ { "$type": "Probe", "speed": "fast" } ] })",
     R"(object "A", component Probe, field speed: expected a number, got "fast")"},
    {"NestedFieldPath", R"({ "name": "A", "components": [ { "$type": "Probe", "slots": [ {}, { "count": "x" } ] } ] })",
     "component Probe, field slots[1].count: expected a whole number"},
    {"UnknownEnumValue", R"({ "name": "A", "components": [ { "$type": "Probe", "mood": "Sad" } ] })",
     "field mood: unknown value \"Sad\" (expected one of Calm, Happy, Angry)"},
    {"DanglingObject", R"({ "name": "A", "components": [ { "$type": "Probe", "target": { "object": "A/Nope" } } ] })",
     R"(field target: dangling reference: no object "A/Nope" in snippet.json)"},
    {"DanglingAbsolute", R"({ "name": "A", "components": [ { "$type": "Probe", "target": { "object": "/Gone" } } ] })",
     R"(field target: dangling reference: no object "/Gone" in the active or persistent scene)"},
    {"ReferenceShape", R"({ "name": "A", "components": [ { "$type": "Probe", "target": "A" } ] })",
     "field target: expected an object reference {\"object\": \"Path\"}"},
    {"NoSuchComponent", R"({ "name": "A", "components": [ { "$type": "Probe", "marker": { "object": "A" } } ] })",
     R"(field marker: dangling reference: no Marker on "A")"},
    {"ComponentIndexPast",
     R"({ "name": "A", "components": [ { "$type": "Marker" }, { "$type": "Probe", "marker": { "object": "A", "index": 1 } } ] })",
     R"(field marker: dangling reference: "A" has 1 Marker, index 1 is past them)"},
    {"NamedComponentOfOtherType",
     R"({ "name": "A", "components": [ { "$type": "Probe", "marker": { "object": "A", "component": "Probe" } } ] })",
     "field marker: referenced component Probe is not a Marker"},
    {"MissingAsset", R"({ "name": "A", "components": [ { "$type": "Probe", "swatch": "Swatches/Nope" } ] })",
     R"(field swatch: missing asset: no resource "Swatches/Nope")"},
    {"AssetOfOtherKind", R"({ "name": "A", "components": [ { "$type": "Probe", "swatch": "Objs/Badge" } ] })",
     R"(field swatch: missing asset: "Objs/Badge" is a Prefab, not a Swatch)"},
    {"MissingPrefab", R"({ "prefab": "Objs/Nope", "name": "N" })",
     R"(object "N", field prefab: missing prefab: no resource "Objs/Nope")"},
    {"PrefabWithTwoRoots", R"({ "prefab": "Objs/Two" })", "a prefab has exactly one root object, found 2"},
    {"PrefabCycle", R"({ "prefab": "Cycle/A" })",
     R"(resources/Cycle/B.json: object "B/Cycle/A", field prefab: prefab cycle: Cycle/A -> Cycle/B -> Cycle/A)"},
    {"ErrorInsidePrefabFile", R"({ "prefab": "Objs/Faulty", "name": "F" })",
     R"(resources/Objs/Faulty.json: object "Faulty", component Probe, field nope: unknown field)"},
    {"OverrideTargetMissing", R"({ "prefab": "Objs/Badge", "overrides": { "Badge/Nope": { "active": false } } })",
     R"(object "Badge/Nope", field overrides: override target not found)"},
    {"OverrideComponentMissing",
     R"({ "prefab": "Objs/Badge", "overrides": { "Badge": { "components": { "Marker[1]": {} } } } })",
     R"(object "Badge", component Marker[1]: no such component on the object to override)"},
    {"UnknownObjectKey", R"({ "name": "A", "childs": [] })", R"(object "A", field childs: unknown key)"},
    {"BadPosition", R"({ "name": "A", "position": [1, 2] })",
     "object \"A\", field position: expected [x, y, z], got [1,2]"},
    {"TransformAsComponent", R"({ "name": "A", "components": [ { "$type": "Transform" } ] })",
     "component Transform: the transform is set with the object's position, rotation and scale"},
    {"ComponentWithoutType", R"({ "name": "A", "components": [ { "speed": 1 } ] })",
     "object \"A\": expected a component {\"$type\": \"Name\", ...}"},
    // Whole numbers are range-checked before any cast, whatever form they are written in.
    {"IntFromHugeFloat", R"({ "name": "A", "components": [ { "$type": "Probe", "lives": 1e300 } ] })",
     "field lives: expected a whole number from -2147483648 to 2147483647, got 1e+300"},
    {"IntPastItsRange", R"({ "name": "A", "components": [ { "$type": "Probe", "lives": 2147483648 } ] })",
     "field lives: expected a whole number from -2147483648 to 2147483647, got 2147483648"},
    {"IntBelowItsRange", R"({ "name": "A", "components": [ { "$type": "Probe", "lives": -2147483649 } ] })",
     "field lives: expected a whole number from -2147483648 to 2147483647, got -2147483649"},
    {"IntFromHugeUnsigned", R"({ "name": "A", "components": [ { "$type": "Probe", "lives": 18446744073709551615 } ] })",
     "got 18446744073709551615"},
    {"FloatPastItsRange", R"({ "name": "A", "components": [ { "$type": "Probe", "speed": 1e39 } ] })",
     "field speed: the number 1e+39 is too large for a float"},
    {"VectorPastFloatRange", R"({ "name": "A", "position": [0, -1e300, 0] })",
     "field position: expected [x, y, z] of numbers that fit a float"},
};

// Names each case after its row instead of its number, so a failing row can be found and run by
// name.
INSTANTIATE_TEST_SUITE_P(Content, ContentErrorsTest, ::testing::ValuesIn(kBadContent),
                         [](const auto& info) { return std::string(info.param.name); });

// Both limits themselves must be accepted. The upper one is written as 2147483647.0, so a number
// in decimal form is allowed in an int field as long as its value is whole.
TEST_F(ContentTest, IntFieldsTakeTheirWholeRange) {
    auto roots = build(R"({ "objects": [
        { "name": "Low", "components": [ { "$type": "Probe", "lives": -2147483648 } ] },
        { "name": "High", "components": [ { "$type": "Probe", "lives": 2147483647.0 } ] } ] })");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_TRUE(errors.empty()) << errors.text();
    EXPECT_EQ(roots[0]->getComponent<Probe>()->lives, INT_MIN);
    EXPECT_EQ(roots[1]->getComponent<Probe>()->lives, INT_MAX);
}

// 1e999 exceeds the largest double, about 1.8e308, so it fails while parsing and is reported by
// line and column. Compare 1e300, which does parse and is rejected later with the name of its
// field. Column 34, counted from 1, is where the number begins.
TEST_F(ContentTest, ANumberThatFitsNoDoubleIsAnErrorNamingItsPlace) {
    auto json = parseContent("{ \"objects\": [\n  { \"name\": \"A\", \"position\": [0, 1e999, 0] } ] }",
                             "scenes/X.json", errors);
    EXPECT_FALSE(json);
    EXPECT_TRUE(errors.contains("scenes/X.json: number out of range at line 2, column 34")) << errors.text();
    EXPECT_TRUE(errors.contains("1e999")) << errors.text();
}

// The parser stops at the closing brace after the trailing comma, which is column 20 of the third
// line.
TEST_F(ContentTest, MalformedJsonNamesLineAndColumn) {
    auto json = parseContent("{ \"objects\": [\n  { \"name\": \"A\" },\n    { \"name\": \"B\", }\n] }", "scenes/X.json",
                             errors);
    EXPECT_FALSE(json);
    EXPECT_TRUE(errors.contains("scenes/X.json: malformed JSON at line 3, column 20")) << errors.text();

    errors.clear();
    EXPECT_FALSE(parseContent("{ \"objects\": [", "cut.json", errors));
    EXPECT_TRUE(errors.contains("cut.json: malformed JSON at line 1")) << errors.text();

    errors.clear();
    // This text is valid JSON, so parsing succeeds. It is buildObjectTree that rejects the shape
    // and returns an empty list.
    auto notTree = parseContent("[1, 2]", "list.json", errors);
    ASSERT_TRUE(notTree);
    EXPECT_TRUE(buildObjectTree(world, *notTree, "list.json", errors).empty());
    EXPECT_TRUE(errors.contains("list.json: expected an object tree {\"objects\": [...]}")) << errors.text();
}

// Writes one root, loads the result into a second world and compares the dumps of both trees
// object by object.
TEST_F(ContentTest, WrittenTreeLoadsBackToTheSameState) {
    auto roots = build(kEveryKind);
    ASSERT_TRUE(errors.empty()) << errors.text();
    Object* outside = world.createObject("Outside");
    // The new target is not part of the written tree, so it has to be written as an absolute path
    // with a leading slash, to be looked up in the scene and not among the file's own objects.
    roots[0]->getComponent<Probe>()->target = outside;
    Json written = writeObjectTree({roots[0]});
    EXPECT_EQ(written["objects"][0]["components"][0]["target"], Json({{"object", "/Outside"}}));

    // The second world shares nothing with the first: it needs the same types, the same resource
    // root and its own Outside object, or the absolute reference would be dangling.
    World other;
    other.types().add<Probe>("Probe");
    other.types().add<Marker>("Marker");
    other.types().add<FancyMark>("FancyMark");
    other.types().addAsset<Swatch>();
    other.system<Resources>().setRoot(AISLE_SOURCE_DIR "/tests/fixtures/content");
    other.createObject("Outside");
    ContentErrors again;
    auto loaded = buildObjectTree(other, written, "written.json", again);
    ASSERT_TRUE(again.empty()) << again.text();
    ASSERT_EQ(loaded.size(), 1u);
    // Numbers come back as the very same floats, not just close ones.
    EXPECT_EQ(other.activeScene().find("Runner")->getComponent<Probe>()->tint.a,
              roots[0]->getComponent<Probe>()->tint.a);
    // The text must be the short 5.5, without the digits that widening a float to a double can
    // bring in.
    EXPECT_EQ(written["objects"][0]["components"][0]["speed"].dump(), "5.5");
    for (const char* path : {"Runner", "Runner/Model", "Runner/Model/Head"}) {
        SCOPED_TRACE(path);
        // Dumps hold world and local placement, state and fields, so one comparison covers them
        // all; references show up as paths, which lets them match between two worlds.
        EXPECT_EQ(dumpObject(*other.activeScene().find(path)), dumpObject(*world.activeScene().find(path)));
    }
}

TEST_F(ContentTest, DumpShowsPlacementStateAndFields) {
    auto roots = build(kEveryKind);
    Json d = dumpObject(*roots[0]->find("Model"));
    EXPECT_EQ(d["path"], "Runner/Model");
    EXPECT_EQ(d["shown"], true);
    // These arrays are compared without a tolerance, so the dump must show a clean 3, 0, 0 despite
    // the quarter turn of the parent.
    EXPECT_EQ(d["position"], Json::array({3, 0, 0}));
    EXPECT_EQ(d["localPosition"], Json::array({0, 0, 1}));
    ASSERT_EQ(d["components"].size(), 3u);
    EXPECT_EQ(d["components"][1]["type"], "FancyMark");
    EXPECT_EQ(d["components"][1]["fields"]["shine"], 0.5);

    Json runner = dumpObject(*roots[0]);
    // A reference into runner, so that value has to stay alive and unchanged while the fields are
    // read.
    const Json& fields = runner["components"][0]["fields"];
    EXPECT_EQ(fields["mood"], "Happy");
    EXPECT_EQ(fields["speed"], 5.5);
    EXPECT_EQ(fields["target"], Json({{"object", "/Finish"}}));
    // In a dump, references are absolute paths. The index again counts within the type: this
    // Marker is the third component on Model but the second Marker, hence 1.
    EXPECT_EQ(fields["marker"], Json({{"object", "/Runner/Model"}, {"component", "Marker"}, {"index", 1}}));
    EXPECT_EQ(fields["head"], Json({{"object", "/Runner/Model/Head"}, {"component", "Transform"}}));
    EXPECT_EQ(fields["swatch"], "Palette/Green");
    EXPECT_EQ(fields["slots"][1]["swatch"], "Swatches/Red");

    // A hidden object can be dumped too. The object's active flag and the component's enabled flag
    // are reported separately.
    Json finish = dumpObject(*roots[1]);
    EXPECT_EQ(finish["active"], false);
    EXPECT_EQ(finish["components"][0]["enabled"], false);
}

}  // namespace
