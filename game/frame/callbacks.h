// The callback types of the application frame and the multicast list the hub's frame-update
// delegate is made of.
//
// FloatValueHandler takes the frame time in seconds, TimerHandler the timer that fired,
// CallbackHandler nothing. Bind them to a method with Handler<...>::Bind<&T::Method>(obj): two
// handlers of the same method on the same object compare equal, so they can be removed again.
//
#pragma once
#include <utility>
#include <vector>

#include "engine/core/delegate.h"

namespace td {

class MyTimer;

using FloatValueHandler = Handler<void(float)>;
using TimerHandler = Handler<void(MyTimer&)>;
using CallbackHandler = Handler<void()>;

// The hub's frame-update delegate and the other frame callbacks are the engine's multicast
// lists, which drop handlers of destroyed objects.
template <class... A>
using CallbackList = Multicast<A...>;

}  // namespace td
