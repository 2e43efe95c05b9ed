#include "game/ui/ui_root.h"

#include "engine/core/field_codecs.h"

namespace td {

TD_REGISTER_COMPONENT(UIRoot);

}  // namespace td
