// Reference-counted pointers and object plumbing for the VST3 C interfaces.
// Plug-in interfaces are held with ComPtr; host objects handed to a plug-in
// derive from RefCounted and expose each interface through a Facet.
#pragma once

#include "vst3/vst3_c_api.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace host {

inline bool SameId(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 16) == 0; }

// Owns one reference on a C interface (any struct whose table starts with the
// FUnknown slots).
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already owns.
    static ComPtr Adopt(I* p) {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    // Adds a reference of its own to a borrowed pointer.
    static ComPtr Share(I* p) {
        if (p) p->lpVtbl->addRef(p);
        return Adopt(p);
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->lpVtbl->addRef(p_);
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() {
        if (I* p = std::exchange(p_, nullptr)) p->lpVtbl->release(p);
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands the reference to the caller.
    I* Detach() { return std::exchange(p_, nullptr); }

private:
    I* p_ = nullptr;
};

// queryInterface on any interface; an empty pointer when it is not answered.
template <class To, class From>
ComPtr<To> QueryInterface(From* from, const uint8_t* iid) {
    if (!from) return {};
    void* obj = nullptr;
    if (from->lpVtbl->queryInterface(from, iid, &obj) != VST3_kResultOk) return {};
    return ComPtr<To>::Adopt(static_cast<To*>(obj));
}

// Base of every host object a plug-in can reference. A new object has one
// reference, owned by whoever created it; the last release deletes it.
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    uint32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() {
        const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }
    uint32_t RefCount() const { return refs_.load(std::memory_order_acquire); }
    // The interface pointer for `iid`, or null. No reference is added.
    virtual void* FindInterface(const uint8_t* iid) = 0;

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

// Owns one reference on a host object.
template <class T>
class Ref {
public:
    Ref() = default;
    static Ref Adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    Ref(const Ref& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

// One interface of a host object: the table word the plug-in sees, followed
// by the way back to the object.
template <class I>
struct Facet {
    I iface;
    RefCounted* owner;
};

template <class I>
RefCounted& OwnerOf(I* self) {
    return *reinterpret_cast<Facet<I>*>(self)->owner;
}

template <class I>
Vst3TResult facetQueryInterface(I* self, const uint8_t* iid, void** obj) {
    if (!obj) return VST3_kInvalidArgument;
    void* found = iid ? OwnerOf(self).FindInterface(iid) : nullptr;
    *obj = found;
    if (!found) return VST3_kNoInterface;
    OwnerOf(self).AddRef();
    return VST3_kResultOk;
}
template <class I>
uint32_t facetAddRef(I* self) {
    return OwnerOf(self).AddRef();
}
template <class I>
uint32_t facetRelease(I* self) {
    return OwnerOf(self).Release();
}

// The object `self` belongs to, as its concrete type.
template <class T, class I>
T& Self(I* self) {
    return static_cast<T&>(OwnerOf(self));
}

}  // namespace host

namespace host {

// "kResultFalse (1)" and so on, for messages.
inline std::string ResultName(Vst3TResult r) {
    const char* name = "unknown result";
    switch (r) {
        case VST3_kNoInterface: name = "kNoInterface"; break;
        case VST3_kResultOk: name = "kResultOk"; break;
        case VST3_kResultFalse: name = "kResultFalse"; break;
        case VST3_kInvalidArgument: name = "kInvalidArgument"; break;
        case VST3_kNotImplemented: name = "kNotImplemented"; break;
        case VST3_kInternalError: name = "kInternalError"; break;
        case VST3_kNotInitialized: name = "kNotInitialized"; break;
        case VST3_kOutOfMemory: name = "kOutOfMemory"; break;
    }
    return std::string(name) + " (" + std::to_string(r) + ")";
}

}  // namespace host
