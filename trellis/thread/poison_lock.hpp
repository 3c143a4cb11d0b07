#pragma once
// A mutual-exclusion lock around one value that is marked poisoned when a
// thread unwinds while holding it. The mark is never cleared and the lock can
// still be taken; every guard reports whether the mark is set.
#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

namespace trellis {

inline constexpr std::string_view poisoned_lock_text = "poisoned lock: another task failed inside";

template <class T>
class PoisonLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          uncaught_at_entry_(other.uncaught_at_entry_),
          poisoned_(other.poisoned_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    // Whether the lock was poisoned when this guard took it.
    [[nodiscard]] bool poisoned() const noexcept { return poisoned_; }
    T& operator*() const noexcept { return owner_->value_; }
    T* operator->() const noexcept { return &owner_->value_; }

    void unlock() noexcept { release(); }

   private:
    friend class PoisonLock;
    explicit Guard(PoisonLock& owner)
        : owner_(&owner),
          lock_(owner.mutex_),
          uncaught_at_entry_(std::uncaught_exceptions()),
          poisoned_(owner.poisoned_.load(std::memory_order_relaxed)) {}

    void release() noexcept {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > uncaught_at_entry_) {
        owner_->poisoned_.store(true, std::memory_order_relaxed);
      }
      lock_.unlock();
      owner_ = nullptr;
    }

    PoisonLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_at_entry_;
    bool poisoned_;
  };

  PoisonLock() = default;
  explicit PoisonLock(T value) : value_(std::move(value)) {}
  // Moving is for handing a fresh value over before any thread shares it.
  PoisonLock(PoisonLock&& other) noexcept
      : poisoned_(other.poisoned_.load(std::memory_order_relaxed)), value_(std::move(other.value_)) {}
  PoisonLock(const PoisonLock&) = delete;
  PoisonLock& operator=(const PoisonLock&) = delete;
  PoisonLock& operator=(PoisonLock&&) = delete;

  // Waits for the lock; the guard tells whether the value is poisoned.
  [[nodiscard]] Guard lock() { return Guard(*this); }
  [[nodiscard]] bool is_poisoned() const noexcept { return poisoned_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace trellis
