// Small helpers for building scene objects from code.
#pragma once
#include <string>

namespace td {

class Transform;

struct CompUtil {
    // A new scene object called name, under _transform when one is given, with zero local
    // position, unit local scale and no local rotation.
    static Transform* Create(Transform* _transform, const std::string& name);
};

}  // namespace td
