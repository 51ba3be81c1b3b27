// `aisle play` in a window: bad options are refused with a reason, and without a display the
// player is told to use --headless rather than left with a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/WindowPlay.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command inside the test process with string streams for its output, so the exit status
// and both texts can be checked without starting a program.
Outcome play(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = app::runWindowPlayCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// Hides the display for one test, so nothing opens a window.
class NoDisplay : public ::testing::Test {
protected:
    // The values are copied into strings before the variables are cleared, since a pointer from
    // getenv may not outlast a change to the environment. An unset variable is kept as nullopt,
    // apart from one set to an empty string.
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    // Only restores variables that had a value. One that was unset before is not cleared here, so
    // a test that sets it must unset it itself.
    void TearDown() override {
        for (auto& [name, value] : saved)
            if (value) setenv(name.c_str(), value->c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace

TEST_F(NoDisplay, BadOptionsAreRefusedWithTheReason) {
    auto script = std::filesystem::temp_directory_path() / "aisle_window_bad_script.json";
    // The unnamed stream closes at the end of this statement, so the script is fully written
    // before any case reads it. It is valid JSON, so the refusal comes from its unknown step.
    std::ofstream(script) << R"({"steps": [{"fly": 1}]})";
    // Each case pairs the arguments with a piece of the message they must cause.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--width", "10"}, "--width and --height"},
        {{"--height", "tall"}, "--width and --height"},
        {{"--after", "3"}, "--after only goes with --screenshot"},
        {{"--screenshot", "/tmp/x.png", "--after", "-1"}, "--after must be"},
        {{"--bot", "idle"}, "--bot in a window must be greedy"},
        {{"--bot", "greedy", "--script", script.string()}, "give one"},
        {{"--script", "/nonexistent/run.json"}, "cannot read the script"},
        {{"--script", script.string()}, "step 1: unknown step \"fly\""},
        {{"--scene-scale", "2"}, "--scene-scale must be auto or a share"},
        {{"--scene-scale", "half"}, "--scene-scale must be auto or a share"},
        {{"--screenshot", "/tmp/x.png", "--scene-scale", "0.5"}, "--scene-scale only goes with a played window"},
        {{"--levels", "3"}, "levels"},
        {{"extra"}, "unexpected argument"},
    };
    for (auto& [args, message] : cases) {
        Outcome o = play(args);
        EXPECT_EQ(o.status, 2) << args.front();
        // A missing display ends with status 2 as well, so it is this text that proves the option
        // itself was refused.
        EXPECT_NE(o.err.find(message), std::string::npos) << args.front() << ": " << o.err;
    }
    std::filesystem::remove(script);
}

TEST_F(NoDisplay, WithoutADisplayItSuggestsHeadless) {
    EXPECT_FALSE(app::displayAvailable());
    Outcome o = play({"--content", AISLE_SOURCE_DIR "/content"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;

    setenv("SDL_VIDEODRIVER", "dummy", 1);  // a driver that draws nowhere is no display either
    EXPECT_FALSE(app::displayAvailable());
    // The dummy driver is dropped only after DISPLAY is set, so the last check sees a display and
    // no named driver.
    setenv("DISPLAY", ":0", 1);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(app::displayAvailable());
    // TearDown would leave it set for later tests if the machine had no DISPLAY.
    unsetenv("DISPLAY");
}

// Needs no hidden display: help is answered with status 0 on the normal output, not the error
// stream.
TEST(WindowPlayHelp, NamesTheWindowOptions) {
    Outcome o = play({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* option : {"--screenshot", "--after", "--script", "--width", "--height", "--headless"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}
