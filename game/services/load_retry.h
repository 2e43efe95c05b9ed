// LoadRetry: when a full-screen ad is loaded again after a failed load. After 2, 4, 8 ... up to
// 64 s, so one failure (say, offline at start-up) does not end that format for the session, and
// at once when the network comes back; a fill ends the retries.
#pragma once
#include <algorithm>

namespace td {

class LoadRetry {
  public:
    void Failed() { m_retryIn = float(1 << std::min(++m_failures, 6)); }
    void Loaded() {
        m_failures = 0;
        m_retryIn = -1;
    }
    // Called every frame; true on the frame the load is to be tried again.
    bool Due(float dt, bool reachable) {
        const bool back = reachable && !m_wasReachable;
        m_wasReachable = reachable;
        if (m_retryIn < 0) return false;
        m_retryIn -= dt;
        if (!back && m_retryIn > 0) return false;
        m_retryIn = -1;
        return true;
    }
    // Seconds until the next try, -1 when none is waiting.
    float retryIn() const { return m_retryIn; }

  private:
    float m_retryIn = -1;
    int m_failures = 0;
    bool m_wasReachable = true;
};

}  // namespace td
