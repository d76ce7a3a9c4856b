// The ids of the achievements the game's code awards, each written once. Every one of them is an
// entry of res/achievements/achievements.xml (the content test holds the file to this list), so
// adding an award means adding it here and there. Constants only: any thread.
#pragma once

namespace AchievementIds {

// The throws and kills of a level.
inline constexpr const char *kOneThrowWin = "ONE_THROW_WIN";
inline constexpr const char *kMoreThrowsLeft = "MORE_THROWS_LEFT";
inline constexpr const char *kFiveExtraRocks = "FIVE_EXTRA_ROCKS";
inline constexpr const char *kCombo4x = "COMBO4X";
inline constexpr const char *kCombo6x = "COMBO6X";
inline constexpr const char *kThrown1000 = "THROWN_1000";
inline constexpr const char *kDestroyed1000 = "DESTROYED_1000";
// What hits the Baron's swing.
inline constexpr const char *kHeadShot = "HEAD_SHOT";
inline constexpr const char *kThreeHeadShots = "THREE_HEAD_SHOTS";
inline constexpr const char *kSelfDestruct = "SELF_DESTRUCT";
// The level sets, the hall and the maps.
inline constexpr const char *kGrenadier = "GRENADIER";
inline constexpr const char *kOneRockMaster = "ONE_ROCK_MASTER";
inline constexpr const char *kDiamonds = "DIAMONDS";
inline constexpr const char *kWorldEnded = "WORLD_ENDED";
inline constexpr const char *kSecretWorld = "SECRET_WORLD";

inline constexpr const char *kAwarded[] = {
    kOneThrowWin, kMoreThrowsLeft, kFiveExtraRocks, kCombo4x,        kCombo6x,
    kThrown1000,  kDestroyed1000,  kHeadShot,       kThreeHeadShots, kSelfDestruct,
    kGrenadier,   kOneRockMaster,  kDiamonds,       kWorldEnded,     kSecretWorld,
};

} // namespace AchievementIds
