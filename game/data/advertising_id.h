// IAdvertisingIdClient: the seam to the phone's advertising-identifier service. On Android the
// platform layer plugs in a client that asks the system's advertising-id client for the info of
// the current activity and reads its id; elsewhere there is none.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace td {

class IAdvertisingIdClient {
  public:
    virtual ~IAdvertisingIdClient() = default;
    // The id of the advertising-id info of the current activity; nullopt when the service gives
    // no info object. Throws on any failure of the bridge.
    virtual std::optional<std::string> GetAdvertisingIdInfoId() = 0;
};

// Plugs the client in (nullptr removes it); returns the one it replaced.
std::shared_ptr<IAdvertisingIdClient> SetAdvertisingIdClient(std::shared_ptr<IAdvertisingIdClient> client);
std::shared_ptr<IAdvertisingIdClient> GetAdvertisingIdClient();

}  // namespace td
