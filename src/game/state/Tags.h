/*
 * Holds the tag texts as shared compile-time constants, so that code setting a tag and code
 * looking for it use the same spelling. They are plain character pointers: comparing two with ==
 * compares addresses, not text, so one side must be a string type.
 */
#pragma once

// The object tags components find and recognise each other by.
namespace Tags {
inline constexpr const char* Player = "Player";
inline constexpr const char* Enemy = "Enemy";
inline constexpr const char* AIPlayerCharacter = "AIPlayerCharacter";
inline constexpr const char* EnemyCollider = "EnemyCollider";
inline constexpr const char* Flag = "Flag";
inline constexpr const char* Menu = "Menu";
inline constexpr const char* MainCamera = "MainCamera";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Fence = "Fence";
inline constexpr const char* Hurdle = "Hurdle";
inline constexpr const char* SpiderHurdle = "SpiderHurdle";
inline constexpr const char* CageHurdle = "CageHurdle";
inline constexpr const char* Drum = "Drum";
inline constexpr const char* Train = "Train";
inline constexpr const char* Wood = "Wood";
inline constexpr const char* Pickup = "Pickup";
inline constexpr const char* Ground = "Ground";
inline constexpr const char* PlayerCollider = "PlayerCollider";
inline constexpr const char* Up = "Up";
inline constexpr const char* Down = "Down";
inline constexpr const char* fhood = "fhood";
inline constexpr const char* Health = "Health";
// Differs in case from the saved key Constant::Friend1, which is "friend1"; the two are not
// interchangeable.
inline constexpr const char* Friend1 = "Friend1";
inline constexpr const char* Friend2 = "Friend2";
inline constexpr const char* Wife = "Wife";
} // namespace Tags
