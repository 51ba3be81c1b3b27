// Observer references to scene objects and components that read as null once their target is
// gone: content can destroy anything at any time, and a held reference must never dangle.
#pragma once

#include <memory>
#include <type_traits>

namespace engine {

struct Lifetime {
    bool alive = true;
};

// Base of everything a Ref can point to. The lifetime token outlives the target, so a Ref can
// tell that its target died without touching freed memory.
// The lifetime is made when the first Ref is: most objects and components of a big scene are never
// referred to that way, and need not carry one.
class Trackable {
public:
    Trackable() = default;
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    virtual ~Trackable() {
        if (life) life->alive = false;
    }

    const std::shared_ptr<Lifetime>& lifetime() const {
        if (!life) life = std::make_shared<Lifetime>();
        return life;
    }

    // Every Ref to it reads null (it was destroyed), told without making a lifetime.
    bool refsExpired() const { return life && !life->alive; }

protected:
    // Every Ref reads null from now on, ahead of the memory going (see World's two-phase destroy).
    void expireRefs() {
        if (life)
            life->alive = false;
        else
            life = expired();  // a Ref made from now on reads null too
    }

private:
    static const std::shared_ptr<Lifetime>& expired() {
        static const std::shared_ptr<Lifetime> one = std::make_shared<Lifetime>(Lifetime{false});
        return one;
    }
    mutable std::shared_ptr<Lifetime> life;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr(target), life(target ? target->lifetime() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr(other.get()), life(ptr ? ptr->lifetime() : nullptr) {}

    T* get() const { return life && life->alive ? ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void reset() {
        ptr = nullptr;
        life.reset();
    }

private:
    T* ptr = nullptr;
    std::shared_ptr<Lifetime> life;
};

}  // namespace engine
