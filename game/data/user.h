// User: the scene singleton that holds the player's progress record. It reads the record once,
// when it is created, and afterwards only writes it: callers change Data() in place and call
// save() when the change should be kept.
//
// The preference key is the game name of the project settings ("Project", Setting.GameName)
// followed by "_SAVE_DATA". A stored text that cannot be read completely is kept under a backup
// key and the readable part is used (saved_record.h).
#pragma once
#include <string>

#include "game/data/game_data.h"
#include "game/frame/mono_singleton.h"

namespace td {

class User : public MonoSingleton<User> {
    TD_COMPONENT(User, MonoSingleton<User>)
  public:
    static constexpr const char* kSaveSuffix = "_SAVE_DATA";

    GameData& Data() { return _data; }
    const std::string& key() const { return _key; }

    // Writes the record under the key and flushes the store.
    void save();
    // Replaces the record by the stored one (a fresh record when nothing is stored).
    void load();

    // The game name from the project settings; "TallyDash" (logged) when the record has none.
    static std::string GameName();

  protected:
    void Awake() override;

  private:
    GameData _data;
    std::string _key;
};

}  // namespace td
