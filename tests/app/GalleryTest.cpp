// The gallery's table of moments: each is a window script with its own saved values, close-up and
// expectations; mistakes name the moment and what is wrong, before any window opens.
#include <gtest/gtest.h>

#include "app/Gallery.h"

using app::parseGallery;

// One file with four moments covers the fields that are read and, through what the moments leave
// out, the defaults.
TEST(Gallery, MomentsReadTheirScriptStoreCloseUpAndExpectations) {
    std::string error;
    auto moments = parseGallery(R"({"moments": [
        {"name": "menu", "start": "gameplay", "steps": [{"wait": 1}], "shows": ["bride", "hud"]},
        {"name": "redress", "seed": 4, "store": {"LevelNo": 3, "Speed": 1.5, "Theme": "Chinese"},
         "steps": [{"bot": true}, {"add_score": -10}, {"wait_until": "shown:Canvas/dressUp_Panel"},
                   {"fail": "Fell", "revive": true}, {"bot": false}]},
        {"name": "shoes", "start": "gameplay", "close_up": {"folder": "Items/Shoes", "distance": 1.5}},
        {"name": "gate", "close_up": {"names": ["FatGate"]}}]})",
                                error);
    ASSERT_TRUE(moments) << error;
    // The checks below index the list directly, so a wrong count has to stop the test here.
    ASSERT_EQ(moments->size(), 4u);
    const app::GalleryMoment& menu = (*moments)[0];
    EXPECT_EQ(menu.script.start, "gameplay");
    EXPECT_EQ(menu.shows, (std::vector<std::string>{"bride", "hud"}));
    const app::GalleryMoment& redress = (*moments)[1];
    EXPECT_EQ(redress.script.seed, 4u);
    // This moment gives no start, so the value seen is the default, splash.
    EXPECT_EQ(redress.script.start, "splash");
    ASSERT_EQ(redress.store.size(), 3u);
    // Saved values keep the type they have in the JSON: 3 stays an integer and "Chinese" a text,
    // so the store can be filled with the right kind of value.
    EXPECT_TRUE(redress.store[0].second.is_number_integer());
    EXPECT_TRUE(redress.store[2].second.is_string());
    ASSERT_EQ(redress.script.steps.size(), 5u);
    // One flag field serves several kinds of step. For "bot" it holds the value given, and for
    // "fail" it holds whether "revive" was asked for.
    EXPECT_TRUE(redress.script.steps[0].flag) << "the bot plays";
    EXPECT_DOUBLE_EQ(redress.script.steps[1].amount, -10);
    EXPECT_EQ(redress.script.steps[3].text, "Fell");
    EXPECT_TRUE(redress.script.steps[3].flag) << "with the revive offer";
    EXPECT_FALSE(redress.script.steps[4].flag);
    EXPECT_EQ((*moments)[2].closeUpFolder, "Items/Shoes");
    EXPECT_FLOAT_EQ((*moments)[2].distance, 1.5f);
    // The file gives a distance for this close-up but no height, so 1.1 is the default.
    EXPECT_FLOAT_EQ((*moments)[2].height, 1.1f);
    // A close-up can name its objects through "names" in place of a resource folder.
    EXPECT_EQ((*moments)[3].closeUpNames, (std::vector<std::string>{"FatGate"}));
}

TEST(Gallery, MistakesNameTheMoment) {
    // Each text is paired with a part of the message it must give. Moments and steps are counted
    // from 1 in these messages, and the moment's name follows in brackets once it is known.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "a list of \"moments\""},
        {R"({"moments": [{"steps": []}]})", "moment 1: needs a \"name\""},
        {R"({"moments": [{"name": "a"}, {"name": "a"}]})", "moment 2 (a): the name is used twice"},
        {R"({"moments": [{"name": "../up"}]})", "moment 1 (../up): a name is a file name"},
        {R"({"moments": [{"name": "a", "steps": [{"jump": 1}]}]})", "moment 1 (a): step 1: unknown step \"jump\""},
        {R"({"moments": [{"name": "a", "steps": [{"bot": "yes"}]}]})", "\"bot\" needs true"},
        {R"({"moments": [{"name": "a", "steps": [{"add_score": "x"}]}]})", "\"add_score\" needs a number"},
        {R"({"moments": [{"name": "a", "store": {"k": [1]}}]})", "store value \"k\" must be a number or a text"},
        {R"({"moments": [{"name": "a", "close_up": {"distance": 2}}]})", "\"close_up\" names the resource \"folder\""},
        {R"({"moments": [{"name": "a", "shows": ["groom"]}]})", "\"shows\" lists"},
    };
    for (auto& [text, message] : cases) {
        std::string error;
        // A mistake leaves the result empty, so no half-read list reaches the caller, and the
        // reason is in the error text.
        EXPECT_FALSE(parseGallery(text, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
    }
}

TEST(Gallery, SharesHoldEveryMomentOnceInTheFilesOrder) {
    // Seven is a multiple of neither 2 nor 3, so the shares come out uneven.
    std::vector<app::GalleryMoment> moments(7);
    for (size_t i = 0; i < moments.size(); ++i) moments[i].name = "m" + std::to_string(i);
    // Moments are dealt out in turn: share i of n starts at position i - 1 and takes every n-th
    // from there. With n = 3, share 1 gets m0, m3 and m6, and share 2 gets m1 and m4. With more
    // shares than moments the last ones are empty, which is not an error.
    const std::pair<int, std::vector<std::vector<std::string>>> cases[] = {
        {1, {{"m0", "m1", "m2", "m3", "m4", "m5", "m6"}}},
        {2, {{"m0", "m2", "m4", "m6"}, {"m1", "m3", "m5"}}},
        {3, {{"m0", "m3", "m6"}, {"m1", "m4"}, {"m2", "m5"}}},
        {9, {{"m0"}, {"m1"}, {"m2"}, {"m3"}, {"m4"}, {"m5"}, {"m6"}, {}, {}}},
    };
    for (const auto& [count, shares] : cases)
        for (int index = 1; index <= count; ++index) {
            std::vector<std::string> names;
            for (const app::GalleryMoment& m : app::galleryPart(moments, {index, count})) names.push_back(m.name);
            // Shares are counted from 1 and the expected lists from 0, hence the subtraction.
            EXPECT_EQ(names, shares[static_cast<size_t>(index - 1)]) << index << "/" << count;
        }
}

TEST(Gallery, PartIsAShareOfSeveral) {
    // The text is index/count with 1 <= index <= count, so 0/2, 3/2 and 1/0 are refused, as are
    // signs, letters, a missing half and a third number.
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"1/1", std::pair{1, 1}}, {"2/3", std::pair{2, 3}}, {"3/3", std::pair{3, 3}}, {"0/2", std::nullopt},
        {"3/2", std::nullopt},    {"1/0", std::nullopt},    {"2", std::nullopt},      {"a/2", std::nullopt},
        {"1/2/3", std::nullopt},  {"/2", std::nullopt},     {"-1/2", std::nullopt},   {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto part = app::parseGalleryPart(text);
        // This has to stop the test on a mismatch, because the comparison below reads the expected
        // pair whenever a part was parsed.
        ASSERT_EQ(part.has_value(), expected.has_value()) << text;
        if (part) {
            EXPECT_EQ(std::pair(part->index, part->count), *expected) << text;
        }
    }
}
