// Names the game's parts share across their layers: the screen a level is played on, the actor
// files the game picks out of a world, and the developer's key for what the game shows of itself.
// Constants only; any thread.
#pragma once

// The screen a level is played on.
const char *const kGameScreenName = "GameBaronTumble";
// The title character's swing, and the boss whose health the game shows in a bar.
const char *const kSwingShapeName = "actors/game-swing.xml";
const char *const kBossShapeName = "actors/enemy-tank-boss.xml";
// Held by a developer: the last throw's path, the game's state and Box2D's own drawing.
const int kDeveloperInfoKey = 'I';

// The talk screen, and the screen message that has it start its greeting (the map sends it as it
// brings the screen).
const char *const kPhoneScreenName = "PhoneTheBaron";
const char *const kPhoneGreetMessage = "greet";

// The world maps: the campaign's, the one its last district opens, and the Halloween season's.
const char *const kCampaignMapName = "map-1";
const char *const kSecondMapName = "map-2";
const char *const kHalloweenMapName = "map-halloween";
