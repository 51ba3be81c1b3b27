// Enumerations shared across the game, with their stored values and the names content and
// transcripts use for them.
#pragma once

#include <utility>
#include <vector>

#include "engine/Reflect.h"

// The kind of a track item.
enum class PickableType {
    // The numbers are written out because they are stored: inserting a kind in the middle and
    // renumbering would change what existing data means. A new kind takes the next free number,
    // 18, and needs a line in the name list below.
    Dress = 0,
    Shoes = 1,
    Hairs = 2,
    bouquet = 3,
    diamond = 4,
    // The unusual spellings and mixed capitals are repeated in the name list, which is what
    // content uses, so tidying one there would break the content that names it.
    hurrdle = 5,
    Finish = 6,
    CrossingHurrdle = 7,
    extraPath = 8,
    Fit = 9,
    Fat = 10,
    WallToJump = 11,
    Magnet = 12,
    Key = 13,
    // These three share their names with AppType but not their numbers: each is 14 higher, so
    // Selfie is 16 here and 2 there. A plain cast of AppType::Selfie would give Hairs.
    Tiktok = 14,
    Instagram = 15,
    Selfie = 16,
    ChineseCrowns = 17
};

// A level's ending style.
enum class GameEnding { Wedding = 0, Stairs = 1, Monster = 2 };

// Every sound the game plays.
enum class SoundType {
    // No value means "no sound": a zero-initialised SoundType is OnClick.
    OnClick = 0,
    BG = 1,
    PickGoodObj = 2,
    PickBadObj = 3,
    PickGem = 4,
    Fall = 5,
    Complete = 6,
    Fail = 7,
    CoinAddition = 8,
    Kiss = 9,
    cheering = 10,
    FinishVoiceOver = 11,
    GlassBreak = 12,
    ChestBoxOpen = 13,
    CoinGen = 14,
    PickKey = 15,
    // The themed tracks are 16 and 17 while BG is 1, so a range test cannot pick out the
    // background music.
    IndianBg = 16,
    ChineseBg = 17
};

// Every particle effect the game spawns.
enum class ParticleType {
    ChangeCloth = 0,
    // PickGem is 1 here but 4 in SoundType; effects and sounds are numbered separately and must be
    // chosen separately.
    PickGem = 1,
    ChangeShoes = 2,
    ChangeHair = 3,
    ThumbUp = 4,
    ThumbDown = 5,
    Hearts = 6,
    circlingStar = 7,
    FinishConfiti = 8,
    SmellClouds = 9,
    SmellCloudsTrail = 10,
    AngryEmoji = 11,
    PickFit = 12,
    PickFat = 13
};

// The kind of a social-app prop.
enum class AppType { Tiktok = 0, Instagram = 1, Selfie = 2 };

// Its name is the name of a custom analytics event.
enum class AnalyticsType { Extras = 0, GameData = 1 };

// Pairs each of the 18 kinds with its text. The compiler does not check the list against the
// enumeration, so a kind added above but forgotten here simply has no name. The specialisation
// must be visible wherever the names of this type are used.
template <>
struct engine::EnumNames<PickableType> {
    static const std::vector<std::pair<PickableType, const char*>>& list() {
        // Built on the first call, so it is ready even for code running during static
        // initialisation, and the returned reference stays valid until the program exits.
        static const std::vector<std::pair<PickableType, const char*>> names{
            {PickableType::Dress, "Dress"},
            {PickableType::Shoes, "Shoes"},
            {PickableType::Hairs, "Hairs"},
            {PickableType::bouquet, "bouquet"},
            {PickableType::diamond, "diamond"},
            {PickableType::hurrdle, "hurrdle"},
            {PickableType::Finish, "Finish"},
            {PickableType::CrossingHurrdle, "CrossingHurrdle"},
            {PickableType::extraPath, "extraPath"},
            {PickableType::Fit, "Fit"},
            {PickableType::Fat, "Fat"},
            {PickableType::WallToJump, "WallToJump"},
            {PickableType::Magnet, "Magnet"},
            {PickableType::Key, "Key"},
            {PickableType::Tiktok, "Tiktok"},
            {PickableType::Instagram, "Instagram"},
            {PickableType::Selfie, "Selfie"},
            {PickableType::ChineseCrowns, "ChineseCrowns"}};
        return names;
    }
};

// A new ending needs its pair here as well as its number above.
template <>
struct engine::EnumNames<GameEnding> {
    static const std::vector<std::pair<GameEnding, const char*>>& list() {
        static const std::vector<std::pair<GameEnding, const char*>> names{
            {GameEnding::Wedding, "Wedding"}, {GameEnding::Stairs, "Stairs"}, {GameEnding::Monster, "Monster"}};
        return names;
    }
};

// Covers all 18 sounds, two pairs to a row.
template <>
struct engine::EnumNames<SoundType> {
    static const std::vector<std::pair<SoundType, const char*>>& list() {
        static const std::vector<std::pair<SoundType, const char*>> names{
            {SoundType::OnClick, "OnClick"},           {SoundType::BG, "BG"},
            {SoundType::PickGoodObj, "PickGoodObj"},   {SoundType::PickBadObj, "PickBadObj"},
            {SoundType::PickGem, "PickGem"},           {SoundType::Fall, "Fall"},
            {SoundType::Complete, "Complete"},         {SoundType::Fail, "Fail"},
            {SoundType::CoinAddition, "CoinAddition"}, {SoundType::Kiss, "Kiss"},
            {SoundType::cheering, "cheering"},         {SoundType::FinishVoiceOver, "FinishVoiceOver"},
            {SoundType::GlassBreak, "GlassBreak"},     {SoundType::ChestBoxOpen, "ChestBoxOpen"},
            {SoundType::CoinGen, "CoinGen"},           {SoundType::PickKey, "PickKey"},
            {SoundType::IndianBg, "IndianBg"},         {SoundType::ChineseBg, "ChineseBg"}};
        return names;
    }
};

// Covers all 14 effects; PickGem also appears among the sounds, so the text alone does not tell
// which enumeration is meant.
template <>
struct engine::EnumNames<ParticleType> {
    static const std::vector<std::pair<ParticleType, const char*>>& list() {
        static const std::vector<std::pair<ParticleType, const char*>> names{
            {ParticleType::ChangeCloth, "ChangeCloth"},
            {ParticleType::PickGem, "PickGem"},
            {ParticleType::ChangeShoes, "ChangeShoes"},
            {ParticleType::ChangeHair, "ChangeHair"},
            {ParticleType::ThumbUp, "ThumbUp"},
            {ParticleType::ThumbDown, "ThumbDown"},
            {ParticleType::Hearts, "Hearts"},
            {ParticleType::circlingStar, "circlingStar"},
            {ParticleType::FinishConfiti, "FinishConfiti"},
            {ParticleType::SmellClouds, "SmellClouds"},
            {ParticleType::SmellCloudsTrail, "SmellCloudsTrail"},
            {ParticleType::AngryEmoji, "AngryEmoji"},
            {ParticleType::PickFit, "PickFit"},
            {ParticleType::PickFat, "PickFat"}};
        return names;
    }
};

// The same three texts appear in PickableType's list, where they stand for 14 to 16 instead of 0
// to 2.
template <>
struct engine::EnumNames<AppType> {
    static const std::vector<std::pair<AppType, const char*>>& list() {
        static const std::vector<std::pair<AppType, const char*>> names{
            {AppType::Tiktok, "Tiktok"}, {AppType::Instagram, "Instagram"}, {AppType::Selfie, "Selfie"}};
        return names;
    }
};

// These texts double as event names, so changing one starts a separate event in the analytics.
// GameData here is an enumerator, kept apart from the class GameData by the scoped enum.
template <>
struct engine::EnumNames<AnalyticsType> {
    static const std::vector<std::pair<AnalyticsType, const char*>>& list() {
        static const std::vector<std::pair<AnalyticsType, const char*>> names{{AnalyticsType::Extras, "Extras"},
                                                                              {AnalyticsType::GameData, "GameData"}};
        return names;
    }
};
