// `aisle play --headless` on the game's own content: a fresh data directory starts with the policy
// gate, every level line reads as key=value words, a second run goes on where the first stopped,
// and the same seed and frame time give the same report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Play.h"

namespace fs = std::filesystem;

namespace {

// Holds one run's outcome twice over: the whole text, for comparing two runs exactly, and the same
// text cut into lines, for reading fields. The status starts at -1 so that an unset one does not
// pass for success.
struct Report {
    int status = -1;
    std::vector<std::string> lines;
    std::string err, text;
};

// Runs the command in the test process on the shipped content. The data directory is the caller's
// choice: the same one again continues a player's progress, a new one starts afresh.
Report play(const fs::path& data, const std::string& levels, const std::string& seed) {
    std::ostringstream out, err;
    Report r;
    // The coarse frame of 0.05 s means 20 steps for a second of play, which keeps whole levels
    // quick to simulate.
    r.status = app::runPlayCommand({"--headless", "--levels", levels, "--seed", seed, "--frame", "0.05", "--data",
                                    data.string(), "--content", AISLE_SOURCE_DIR "/content"},
                                   out, err);
    r.text = out.str();
    r.err = err.str();
    std::istringstream in(r.text);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

// "level 2: a=1 b=x reason=\"Two words\"" -> {a: 1, b: x, reason: Two words}
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    // The quoted form is tried first, and group 3 is the text inside the quotes. For reason="Two
    // words" it matches, giving Two words; for a=1 it does not, and group 2 gives 1. The pattern
    // is static so that it is built once.
    static const std::regex word(R"re((\w+)=("([^"]*)"|\S+))re");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), word); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = (*it)[3].matched ? (*it)[3].str() : (*it)[2].str();
    return out;
}

class PlayTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The directory is cleared but not created, so a test's first run meets a data directory
        // that does not exist yet.
        dir = fs::temp_directory_path() / ("aisle-play-test-" + std::to_string(getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PlayTest, LaunchesThroughThePolicyReportsLevelsAndContinuesNextTime) {
    // Three levels from seed 2 in a new directory; the last run of this test repeats exactly this
    // call elsewhere.
    Report first = play(dir / "a", "3", "2");
    ASSERT_EQ(first.status, 0) << first.err << first.text;
    // One line for the policy and one for each of the three levels.
    ASSERT_EQ(first.lines.size(), 4u) << first.text;
    EXPECT_EQ(fields(first.lines[0])["policy"], "accepted");
    // Counts the Default level a new player is shown, starting at 1. It goes up by one for each
    // completion and is compared with where the second run starts.
    int shownAfter = 1;
    for (size_t i = 1; i < first.lines.size(); ++i) {
        auto f = fields(first.lines[i]);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix "level 1: " and so on.
        EXPECT_EQ(first.lines[i].rfind("level " + std::to_string(i) + ": ", 0), 0u) << first.lines[i];
        for (const char* key : {"theme", "level", "ending", "outcome", "fights", "performances", "result", "score",
                                "diamonds", "redress", "payout", "claim", "coins", "ads", "time"})
            EXPECT_TRUE(f.count(key)) << key << " missing in: " << first.lines[i];
        const std::string& result = f["result"];
        EXPECT_TRUE(result == "complete" || result == "fail" || result == "revived") << first.lines[i];
        // The first levels are weddings: a completion is a kiss.
        if (result == "complete" && f["ending"] == "Wedding") {
            EXPECT_EQ(f["outcome"], "kiss") << first.lines[i];
        }
        // Payment goes with completion: a completed level has a claim and a payout above 0, while
        // "fail" and "revived" both have claim none and must give a reason.
        if (result == "complete") {
            EXPECT_NE(f["claim"], "none") << "a completed level is paid";
            EXPECT_GT(std::stoi(f["payout"]), 0);
        } else {
            EXPECT_EQ(f["claim"], "none");
            EXPECT_FALSE(f["reason"].empty()) << "a fail says why";
        }
        // Every completion, in any theme, moves the Default level shown on by one.
        if (result == "complete") ++shownAfter;
    }

    // Uses the first run's directory again, so both the policy acceptance and the level reached
    // have to come from what was saved there.
    Report second = play(dir / "a", "1", "2");
    ASSERT_EQ(second.status, 0) << second.err << second.text;
    ASSERT_EQ(second.lines.size(), 2u) << second.text;
    EXPECT_EQ(fields(second.lines[0])["policy"], "accepted-before") << "the acceptance was kept";
    auto next = fields(second.lines[1]);
    // The level number can be compared only in the Default theme, since shownAfter counts Default
    // levels. A level of another theme is left unchecked.
    if (next["theme"] == "Default") {
        EXPECT_EQ(std::stoi(next["level"]), shownAfter) << "progress was kept";
    }

    // Needs a new directory: in "a" the report would begin with accepted-before and go on from
    // later levels, so the texts could not be equal.
    Report again = play(dir / "b", "3", "2");
    EXPECT_EQ(again.text, first.text) << "same seed and frame time, same report";
}

TEST_F(PlayTest, ALevelWhoseContentDoesNotLoadIsReportedAtOnceWithTheGamesErrors) {
    // The test breaks a level file, so it works on a copy and leaves the shipped content as it is.
    const fs::path content = dir / "content";
    // The recursive copy creates the target folder but not its parents, and SetUp leaves dir
    // uncreated.
    fs::create_directories(dir);
    fs::copy(AISLE_SOURCE_DIR "/content", content, fs::copy_options::recursive);
    // The text stops inside an open list, so the file exists but cannot be parsed.
    std::ofstream(content / "resources/Levels/Default/Level02.json", std::ios::trunc) << "{ \"objects\": [ ";
    std::ostringstream out, err;
    int status = app::runPlayCommand({"--headless", "--levels", "3", "--seed", "2", "--frame", "0.05", "--data",
                                      (dir / "data").string(), "--content", content.string()},
                                     out, err);
    EXPECT_EQ(status, 1);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Three levels were asked for, but the report ends with the broken one: the policy line, level
    // 1 and the failed level 2.
    ASSERT_EQ(lines.size(), 3u) << out.str() << err.str();
    EXPECT_EQ(fields(lines[1])["result"], "complete");
    auto broken = fields(lines[2]);
    // The prefix shows the level and the attempt together, so the broken level must be named as
    // level 2 on the second attempt.
    EXPECT_EQ(lines[2].rfind("level 2: attempt=2 ", 0), 0u) << lines[2];
    EXPECT_EQ(broken["result"], "load_failed");
    EXPECT_NE(broken["reason"].find("Level02.json: malformed JSON"), std::string::npos) << lines[2];
    EXPECT_EQ(broken["time"], "0.00s") << "reported before anything is played";
    // The game's own error has to reach the error output too, with the path of the file inside the
    // content.
    EXPECT_NE(err.str().find("aisle play: error: resources/Levels/Default/Level02.json"), std::string::npos)
        << err.str();
}

TEST_F(PlayTest, BadArgumentsAreRefusedWithTheirName) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Each list has a single bad argument, and the message must name it. Zero levels is refused
    // here, although the test of simulated days passes 0 together with --days.
    const Case cases[] = {{{"--headless", "--levels", "0"}, "--levels"},
                          {{"--headless", "--frame", "1"}, "--frame"},
                          {{"--headless", "--bot", "clever"}, "--bot"},
                          {{"--headless", "extra"}, "extra"}};
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(app::runPlayCommand(c.args, out, err), 2);
        EXPECT_NE(err.str().find(c.mentions), std::string::npos) << err.str();
    }
}

}  // namespace

// Two simulated days without levels: the gift ripens once a day (8 h after its first showing, so
// at the evening launch), the welcome back 8 h after its last claim (the first evening, then the
// next morning and evening), each paid as the panel says, and a second run goes on in time.
TEST_F(PlayTest, DaysOfLaunchesRipenTheGiftAndTheWelcomeBack) {
    // Both calls use the directory "d", so the second carries on from the first one's saved state.
    // Keeping just the lines that start with "day" drops the rest of the report, and the closing
    // sum stays in as the last entry.
    auto days = [&](const std::string& n) {
        std::ostringstream out, err;
        int status = app::runPlayCommand({"--headless", "--days", n, "--levels", "0", "--frame", "0.05", "--data",
                                          (dir / "d").string(), "--content", AISLE_SOURCE_DIR "/content"},
                                         out, err);
        EXPECT_EQ(status, 0) << err.str();
        std::vector<std::map<std::string, std::string>> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("day", 0) == 0) lines.push_back(fields(line));
        return lines;
    };
    auto first = days("2");
    ASSERT_EQ(first.size(), 7u);  // six launches and the sum
    // Three launches a day, in order. The welcome back grows by 50 with each claim, 50, 100, 150,
    // while the gift pays 200 each time.
    const char* welcome[] = {"none", "none", "50", "100", "none", "150"};
    const char* gift[] = {"none", "none", "200", "none", "none", "200"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(first[k]["welcome"], welcome[k]) << "launch " << k;
        EXPECT_EQ(first[k]["gift"], gift[k]) << "launch " << k;
    }
    // The eight-hour countdown begins at the first showing and has already lost its first second
    // when it is reported.
    EXPECT_EQ(first[0]["gift_in"], "07:59:59");
    EXPECT_EQ(first[6]["welcome"], "300");
    EXPECT_EQ(first[6]["gift"], "400");
    // The welcome backs add up to 50 + 100 + 150 = 300 and the gifts to 2 * 200 = 400, and with no
    // levels played these are the only coins, 700.
    EXPECT_EQ(first[6]["coins"], "700");
    auto again = days("1");
    // One more day is three launches and the sum. The fourth welcome back pays 200, which shows
    // that the growing amount was saved between the runs.
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0]["welcome"], "200") << "the next morning, 13 h after the last claim";
    EXPECT_EQ(again[2]["gift"], "200");
}
