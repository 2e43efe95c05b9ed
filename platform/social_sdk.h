// The social SDK as the game sees it: initialised once, nothing else. Main thread only.
#pragma once

namespace td {

class SocialSdk {
  public:
    virtual ~SocialSdk() = default;
    virtual const char* Name() const = 0;
    // No completion handler, no hidden-game handler, no authentication response.
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
};

}  // namespace td
