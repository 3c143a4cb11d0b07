#pragma once
// Managed state: exactly one value per type, found by its type. Values are
// registered while the application is configured and only read afterwards.
#include <any>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "trellis/thread/stop.hpp"
#include "trellis/app/type_name.hpp"

namespace trellis {

class StateMap {
 public:
  // False, and nothing changes, when a value of that type is already managed.
  template <class T>
  bool try_manage(T value) {
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::make_shared<T>(std::move(value));
    return inserted;
  }

  template <class T>
  void manage(T value) {
    if (!try_manage<T>(std::move(value))) {
      stop("state for type '" + std::string(type_name<T>()) + "' is already being managed");
    }
  }

  template <class T>
  [[nodiscard]] T* try_get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  template <class T>
  [[nodiscard]] T& get() const {
    if (T* value = try_get<T>()) return *value;
    stop("state() called before manage() for " + std::string(type_name<T>()));
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace trellis
