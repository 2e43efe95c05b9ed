// SettingsAsset: a JSON record in the asset database (asset kind "settings", for example the
// project settings "Project"). Kept apart from asset_database.h because it holds a whole JSON
// value, and most users of the database need only the JSON type names.
#pragma once
#include <nlohmann/json.hpp>

#include "engine/assets/asset_database.h"

namespace td {

// A JSON record (for example the project settings "Project").
class SettingsAsset : public Asset {
public:
    const char* Kind() const override { return "settings"; }
    Json data;
};

}  // namespace td
