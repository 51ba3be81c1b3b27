// The content linter on a small content tree of its own: clean content passes, and each kind of
// fault is listed with its file and place and exit status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Check.h"

namespace fs = std::filesystem;

namespace {

// GameManager lists both levels and both stand under Levels, so the linter counts two. One names a
// Path, which SetUp has to back with resources/Levels/Track.json. Two names none, and the clean
// test passing shows that a level without a Path is no fault.
const char* kGamePlay = R"json({ "objects": [
  { "name": "GameManager", "components": [ { "$type": "GameManager",
      "Scenerio1_Levels": [ { "object": "Levels/One" }, { "object": "Levels/Two" } ] } ] },
  { "name": "Levels", "children": [
      { "name": "One", "active": false, "components": [ { "$type": "LevelProperties", "Path": "Levels/Track" } ] },
      { "name": "Two", "active": false, "components": [ { "$type": "LevelProperties" } ] } ] } ] })json";

class CheckTest : public ::testing::Test {
protected:
    // Builds a tree with nothing to report, so a test makes exactly one change and any problem
    // then listed comes from that change.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps the tests of one process apart.
        dir = fs::temp_directory_path() / ("aisle-check-test-" + std::to_string(getpid())) / info->name();
        // Clears whatever an earlier call left, because EachFaultIsListedWithItsPlace calls SetUp
        // again for each case.
        fs::remove_all(dir);
        write("build.json", R"(["GamePlay"])");
        write("scenes/GamePlay.json", kGamePlay);
        write("resources/Prefabs/Services.json", R"({ "objects": [ { "name": "Services" } ] })");
        write("resources/Levels/Track.json",
              R"({ "objects": [ { "name": "Track", "children": [ { "name": "Gate" } ] } ] })");
        // What the level controller always asks for.
        write("resources/Objs/Squad.json", R"({ "objects": [ { "name": "Squad" } ] })");
        write("resources/Endings/Ending 1.json", R"({ "objects": [ { "name": "Ending 1" } ] })");
        write("resources/Palette.json",
              R"({ "$kind": "Material", "$assets": { "Red": { "Shader": "Standard", "Color": "#FF0000" } } })");
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed removal cannot fail a test.
        // Removing the parent takes the whole directory of this process, not just the current
        // test's part.
        std::error_code ec;
        fs::remove_all(dir.parent_path(), ec);
    }
    // Takes a path relative to the tree, makes its folders as needed and replaces a file that is
    // already there. That is how a case swaps a file from SetUp for a faulty one.
    void write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the linter reads it.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    // Runs the command inside the test process with string streams for its two outputs, and hands
    // back the exit status with both texts. Either text can then be shown when an expectation
    // fails.
    int check(std::string& out, std::string& err) {
        std::ostringstream o, e;
        int status = app::runCheckCommand({"--content", dir.string()}, o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    fs::path dir;
};

TEST_F(CheckTest, CleanContentPassesAndIsCounted) {
    std::string out, err;
    EXPECT_EQ(check(out, err), 0) << err;
    // The figures follow from SetUp: GamePlay is the scene, One and Two are the levels, Services,
    // Track, Squad and Ending 1 are the prefabs, and Red is the single catalogue entry.
    EXPECT_NE(out.find("1 scenes, 2 levels, 4 prefabs, 1 assets"), std::string::npos) << out;
    EXPECT_NE(out.find("no problems"), std::string::npos) << out;
}

TEST_F(CheckTest, EachFaultIsListedWithItsPlace) {
    // The file is relative to the tree and may replace one from SetUp or add a new one. The
    // fragment is the part of the error text that has to name the place or the fault.
    struct Case {
        const char* label;
        const char* file;
        const char* text;
        const char* fragment;
    };
    const Case cases[] = {
        {"unknown component in a prefab never used", "resources/Objs/Spare.json",
         R"({ "objects": [ { "name": "Spare", "components": [ { "$type": "Nope" } ] } ] })",
         "resources/Objs/Spare.json: object \"Spare\", component Nope: unknown component type"},
        {"dangling reference inside a track", "resources/Levels/Track.json",
         R"({ "objects": [ { "name": "Track", "components": [ { "$type": "LevelProperties",
              "StartPosition": { "object": "Track/Nowhere" } } ] } ] })",
         "dangling reference"},
        {"a level's track that is no prefab", "scenes/GamePlay.json",
         R"json({ "objects": [ { "name": "GameManager", "components": [ { "$type": "GameManager",
            "Scenerio1_Levels": [ { "object": "Levels/One" } ] } ] },
          { "name": "Levels", "children": [ { "name": "One", "components": [
            { "$type": "LevelProperties", "Path": "Levels/Gone" } ] } ] } ] })json",
         "Default level 0 (\"One\"): its track \"Levels/Gone\" is not a prefab"},
        {"a catalogue entry naming a missing texture", "resources/Palette.json",
         R"({ "$kind": "Material", "$assets": { "Red": { "Shader": "Standard", "MainTexture": "Textures/Gone" } } })",
         "Textures/Gone"},
        {"a number past a double", "resources/Objs/Huge.json",
         R"({ "objects": [ { "name": "H", "position": [0, 1e999, 0] } ] })",
         "resources/Objs/Huge.json: number out of range"},
        {"a scene the build list leaves out", "scenes/Extra.json", R"({ "objects": [] })",
         "scenes/Extra.json: a scene that content/build.json does not list"},
    };
    for (const Case& c : cases) {
        // The fixture has run SetUp once already, but the loop needs a fresh tree each time.
        // Otherwise the fault of the case before would remain and give status 1 by itself.
        SetUp();
        write(c.file, c.text);
        std::string out, err;
        EXPECT_EQ(check(out, err), 1) << c.label << "\n" << out << err;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << c.label << ":\n" << err;
        EXPECT_NE(err.find("problem"), std::string::npos) << c.label;
    }
}

TEST_F(CheckTest, ContentThatCannotLaunchIsAProblemAndNoContentIsStatus2) {
    // Services is valid content that nothing in the scene refers to, so its absence shows up only
    // because a launch needs it.
    fs::remove(dir / "resources/Prefabs/Services.json");
    std::string out, err;
    EXPECT_EQ(check(out, err), 1);
    EXPECT_NE(err.find("the game cannot be launched: content has no Prefabs/Services"), std::string::npos) << err;
    std::ostringstream o, e;
    // A content directory that does not exist gives 2, which keeps a wrong path apart from content
    // that was read and found faulty.
    EXPECT_EQ(app::runCheckCommand({"--content", (dir / "absent").string()}, o, e), 2);
}

}  // namespace
