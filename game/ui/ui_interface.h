// UIInterface: the small overlay panels (the loading overlay, the wait and no-network panels)
// are shown, hidden and closed (destroyed) through these three, in this order.
#pragma once

namespace td {

class UIInterface {
  public:
    virtual ~UIInterface() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Close() = 0;
};

}  // namespace td
