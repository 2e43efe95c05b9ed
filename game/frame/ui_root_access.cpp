/*
 * Holds the single hook table, empty until a module fills it.
 */
#include "game/frame/ui_root_access.h"

namespace td {

UiRootAccess& UiRootAccess::Hooks() {
    static UiRootAccess hooks;
    return hooks;
}

}  // namespace td
