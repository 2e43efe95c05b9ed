// Skins: the nine materials ("Bundles/Caizhi/0" to "Bundles/Caizhi/8") that the player's digit
// models and the blue figures wear, the rule that picks the skin of a level, and dressing a set of
// renderers in one.
//
// The rule: every third shown level (0 included) the player runs in a trial of the next skin it
// has not earned yet; with every skin earned there is no trial and the chosen skin is worn.
//
// A skin whose material is missing is logged once per skin and leaves the renderers as they are:
// the figures keep the look they had rather than turning plain white in the middle of a level.
#pragma once
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace td {

class MeshRenderer;

class Skins {
  public:
    Skins() = delete;

    static constexpr const char* MaterialFolder = "Bundles/Caizhi/";
    static constexpr int Count = 9;

    // "Bundles/Caizhi/<id>".
    static std::string MaterialPath(int id);

    // The level shown as showLv runs in a trial of nextSkin (the next skin to earn, 9 or more when
    // none is left).
    static bool IsTrialLevel(int nextSkin, int showLv) { return nextSkin <= Count - 1 && showLv % 3 == 0; }
    // The skin worn on that level: the trial skin, or the chosen one.
    static int SkinForLevel(int nextSkin, int showLv, int chosen) {
        return IsTrialLevel(nextSkin, showLv) ? nextSkin : chosen;
    }

    // True when the skin's material exists; a missing one is logged (once per skin).
    static bool HasMaterial(int id);
    // Every renderer wears skin id. False (and nothing changes) when the material is missing.
    static bool Dress(const std::vector<Ref<MeshRenderer>>& renderers, int id);
    static bool Dress(MeshRenderer* renderer, int id);

    // Forgets which missing skins were logged (tests that change the asset roots).
    static void ResetForTests();
};

}  // namespace td
