// The registry of game implementations, the active game, and the bookkeeping of saved game
// states in the player's profile, with the game Lua functions. One global object,
// g_GameManager; frame thread (registration also during static construction).
#pragma once

#include "korva-interface.h"

class UIComp;

// How the framework runs a game: a game registers one object of its own subclass.
class GameImplementation {
  public:
    virtual ~GameImplementation() {}
    virtual const char *GetName() { return "UnknownGameImp"; }
    virtual void Load() {}
    virtual void Unload() {}
    virtual int InitLevel(const char *level) {
        (void)level;
        return 0;
    }
    virtual bool HasStateToSave() { return false; }
    virtual bool SupportsSaveState() { return false; }
    virtual bool SaveState(const char *path) {
        (void)path;
        return true;
    }
    virtual bool LoadState(const char *path) {
        (void)path;
        return true;
    }
    virtual void Update(float dt) { (void)dt; }
    virtual void Draw() {}
    virtual void DrawExtra() {}
    virtual void DrawHUD() {}
    virtual bool OnInputEvent(KvEvent *event) {
        (void)event;
        return true;
    }
    virtual bool OnCompClicked(UIComp *comp, int button) {
        (void)comp, (void)button;
        return true;
    }
};

class GameManager {
  public:
    static constexpr int MAX_GAMES = 32;

    // Leaves the registry alone: games register from static constructors that may run first.
    GameManager();
    GameManager(const GameManager &) = delete;
    GameManager &operator=(const GameManager &) = delete;

    // Registers the game Lua functions and resets the virtual buttons.
    void Initialize();

    // A 33rd registration is ignored.
    static void RegisterGame(GameImplementation *game);
    static GameImplementation *FindGame(const char *name);
    static int GetGameIndex(GameImplementation *game);
    static int GetGameCount();
    // Null outside 0..count-1.
    static GameImplementation *GetGameByIndex(int index);

    // "!DEFAULT" (any case) is the first registered game. Loads the game the first time.
    bool SetActiveGame(const char *name);
    GameImplementation *GetActiveGame() const { return active_; }
    void LoadGameImplementation(GameImplementation *game);
    int UnloadGameImplementation(GameImplementation *game);
    // The active game's InitLevel; false without an active game.
    bool InitGameLevel(const char *level);

    bool SaveGameExists();
    // Records the timeline, the event and the game in the profile, with the game's saved state
    // in a new slot when the game saves.
    void SaveGameState(const char *event);
    bool LoadGameState();
    void DeleteGameState();

  private:
    GameImplementation *active_;
    bool loaded_[MAX_GAMES];
};

extern GameManager g_GameManager;
