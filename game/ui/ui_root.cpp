#include "game/ui/ui_root.h"

#include "engine/core/reflect.h"

namespace td {

TD_REGISTER_COMPONENT(UIRoot);

}  // namespace td
