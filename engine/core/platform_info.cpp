/*
 * Passes a web address to the opener, or logs it.
 */
#include "engine/core/platform_info.h"

#include "engine/core/log.h"

namespace td {

void Application::OpenURL(const std::string& url) {
    if (s_urlOpener) s_urlOpener(url);
    else Log("OpenURL " + url);
}

}  // namespace td
