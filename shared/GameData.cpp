/*
 * Maps each saved property to a fixed key in one borrowed key-value store. Every getter and setter
 * goes through Store(), so all of them need a prior Bind, which GameSession does after its set-up
 * and undoes when it ends. Temp_Coins is the exception: a plain static that works without a store.
 */
#include "shared/GameData.h"

#include <stdexcept>

#include "engine/StaticReset.h"

#include <algorithm>
#include <climits>

// Borrowed, not owned: the world owns the store, so this must be cleared when the world goes.
engine::KeyValueStore* GameData::bound = nullptr;
int GameData::Temp_Coins = 0;
// Temp_Coins outlives a session, so without this hook the next one would start with the last one's
// count.
static const engine::StaticReset resetTempCoins([] { GameData::Temp_Coins = 0; });

// Adds in 64 bits and then clamps: Added(2147483647, 1) reaches 2147483648 and comes back as
// 2147483647. The lower limit is INT_MIN, not zero, so Added(5, -8) is -3.
int GameData::Added(int value, long long delta) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) + delta, INT_MIN, INT_MAX));
}

void GameData::Bind(engine::KeyValueStore* store) { bound = store; }

engine::KeyValueStore& GameData::Store() {
    // Saved data read or written with no game session running would go nowhere (or to a store
    // no one reads back), so it is a programming error, not a quiet in-memory default.
    if (!bound) throw std::logic_error("GameData: saved data used with no store bound (no game session is running)");
    return *bound;
}

// The key is spelled once in the getter and once in the setter, and the two must match. It also
// names the value in existing saves, so changing it makes old progress read as the default.
// Setters store what they are given without a range check.
int GameData::LevelNo() { return Store().getInt("LevelNo", 0); }
void GameData::LevelNo(int v) { Store().setInt("LevelNo", v); }
int GameData::VisibleLevelId() { return Store().getInt("VisibleLevelId", 0); }
void GameData::VisibleLevelId(int v) { Store().setInt("VisibleLevelId", v); }
// The themed levels count under keys of their own, so moving one on leaves LevelNo as it was.
int GameData::ChineseLevelNo() { return Store().getInt("ChineseLevelNo", 0); }
void GameData::ChineseLevelNo(int v) { Store().setInt("ChineseLevelNo", v); }
int GameData::ChineseVisibleLevelId() { return Store().getInt("ChineseVisibleLevelId", 0); }
void GameData::ChineseVisibleLevelId(int v) { Store().setInt("ChineseVisibleLevelId", v); }
int GameData::IndianLevelNo() { return Store().getInt("IndianLevelNo", 0); }
void GameData::IndianLevelNo(int v) { Store().setInt("IndianLevelNo", v); }
int GameData::IndianVisibleLevelId() { return Store().getInt("IndianVisibleLevelId", 0); }
void GameData::IndianVisibleLevelId(int v) { Store().setInt("IndianVisibleLevelId", v); }
int GameData::DefaultLevelsPlayed() { return Store().getInt("DefaultLevelsPlayed", 0); }
void GameData::DefaultLevelsPlayed(int v) { Store().setInt("DefaultLevelsPlayed", v); }
int GameData::CanPlaySpecialTheme() { return Store().getInt("CanPlaySpecialTheme", 0); }
void GameData::CanPlaySpecialTheme(int v) { Store().setInt("CanPlaySpecialTheme", v); }
std::string GameData::SpecialThemeToPlay() { return Store().getString("SpecialThemeToPlay", "Indian"); }
void GameData::SpecialThemeToPlay(const std::string& v) { Store().setString("SpecialThemeToPlay", v); }
std::string GameData::GameDesign() { return Store().getString("GameDesign", "New"); }
void GameData::GameDesign(const std::string& v) { Store().setString("GameDesign", v); }
int GameData::Coins() { return Store().getInt("Coins", 0); }
void GameData::Coins(int v) { Store().setInt("Coins", v); }
int GameData::Score() { return Store().getInt("Score", 0); }
void GameData::Score(int v) { Store().setInt("Score", v); }
// Vibration and SoundVolume default to 1, not 0, so a player with nothing stored starts with both
// nonzero.
int GameData::Vibration() { return Store().getInt("Vibration", 1); }
void GameData::Vibration(int v) { Store().setInt("Vibration", v); }
int GameData::SoundVolume() { return Store().getInt("SoundVolume", 1); }
void GameData::SoundVolume(int v) { Store().setInt("SoundVolume", v); }
int GameData::RemoveAds() { return Store().getInt("RemoveAds", 0); }
void GameData::RemoveAds(int v) { Store().setInt("RemoveAds", v); }
int GameData::IsRated() { return Store().getInt("IsRated", 0); }
void GameData::IsRated(int v) { Store().setInt("IsRated", v); }
int GameData::PP() { return Store().getInt("PP", 0); }
void GameData::PP(int v) { Store().setInt("PP", v); }
