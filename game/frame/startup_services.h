// The outside services the start-up task wakes, in the fixed order analytics, attribution, social
// SDK, (frame-rate target), ad mediation. Each service module hooks itself in from its install
// function:
//
//     AddStartupService<AnalyticsHelper>(StartupService::Analytics);
//
// which touches AnalyticsHelper::Instance() when that step runs. A hook that fails is logged and
// the start-up goes on, so one broken service never keeps the game from loading.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace td {

enum class StartupService { Analytics, Attribution, SocialSdk, AdMediation };

class StartupServices {
  public:
    using Hook = std::function<void()>;
    // Adds a hook for that step; returns a token for Unregister.
    static int Register(StartupService step, Hook hook);
    // Adds or replaces the hook of that step known by key (installing a module twice adds nothing).
    static void Set(StartupService step, const std::string& key, Hook hook);
    static void Unregister(int token);
    // Runs the step's hooks in registration order.
    static void Run(StartupService step);
};

// Sets every registered hook aside for the life of a scope, so a test sees only the hooks it
// registers itself; the module hooks come back when it ends.
class ScopedStartupIsolation {
  public:
    ScopedStartupIsolation();
    ~ScopedStartupIsolation();
    ScopedStartupIsolation(const ScopedStartupIsolation&) = delete;
    ScopedStartupIsolation& operator=(const ScopedStartupIsolation&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// The step wakes T: it makes (or finds) its instance.
template <class T>
void AddStartupService(StartupService step) {
    StartupServices::Set(step, T::StaticTypeName(), [] { T::Instance(); });
}

}  // namespace td
