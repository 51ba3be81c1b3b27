// Saved progress and settings: one static property per frequently used stored key, read with its
// default on every access (no caching, so every writer sees the same truth), plus the per-run
// diamond counter that is never stored.
#pragma once

#include <string>

#include "engine/Store.h"

class GameData {
public:
    // The store every property reads and writes; the app binds the world's store at start-up.
    static void Bind(engine::KeyValueStore* store);
    static engine::KeyValueStore& Store();
    // value + delta kept within int's range: a stored counter or balance at its limit (a store
    // edited by hand, a very long life) stays there instead of wrapping round to a negative level.
    static int Added(int value, long long delta);

    static int LevelNo();
    static void LevelNo(int v);
    static int VisibleLevelId();
    static void VisibleLevelId(int v);
    static int ChineseLevelNo();
    static void ChineseLevelNo(int v);
    static int ChineseVisibleLevelId();
    static void ChineseVisibleLevelId(int v);
    static int IndianLevelNo();
    static void IndianLevelNo(int v);
    static int IndianVisibleLevelId();
    static void IndianVisibleLevelId(int v);
    static int DefaultLevelsPlayed();
    static void DefaultLevelsPlayed(int v);
    static int CanPlaySpecialTheme();
    static void CanPlaySpecialTheme(int v);
    static std::string SpecialThemeToPlay();
    static void SpecialThemeToPlay(const std::string& v);
    static std::string GameDesign();
    static void GameDesign(const std::string& v);
    static int Coins();
    static void Coins(int v);
    static int Score();
    static void Score(int v);
    static int Vibration();
    static void Vibration(int v);
    static int SoundVolume();
    static void SoundVolume(int v);
    static int RemoveAds();
    static void RemoveAds(int v);
    static int IsRated();
    static void IsRated(int v);
    static int PP();
    static void PP(int v);

    // Diamonds that reached the counter during the current run.
    static int Temp_Coins;

private:
    static engine::KeyValueStore* bound;
};
