// Singleton<T>: a plain object made with T's parameterless constructor on first use. The only
// lock of the game guards that first creation (checked again inside the lock). No game class
// derives from it today; it is kept for plain services that want one shared instance.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>

namespace td {

template <class T>
class Singleton {
  public:
    static T& Instance() {
        T* current = instance.load(std::memory_order_acquire);
        if (!current) {
            std::lock_guard<std::mutex> lock(lockObj);
            current = instance.load(std::memory_order_relaxed);
            if (!current) {
                Storage() = std::make_unique<T>();
                current = Storage().get();
                instance.store(current, std::memory_order_release);
            }
        }
        return *current;
    }

  protected:
    Singleton() = default;

  private:
    static std::unique_ptr<T>& Storage() {
        static std::unique_ptr<T> storage;
        return storage;
    }
    static inline std::atomic<T*> instance{nullptr};
    static inline std::mutex lockObj;
};

}  // namespace td
