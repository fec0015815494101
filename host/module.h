// A loaded VST3 module: a bundle directory X.vst3 (or, for tests, a .so
// path), opened the way a Linux host opens it, and its plug-in factory.
#pragma once

#include "host/com.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The 32 upper-case hex digits of a class or interface identifier.
std::string IdToString(const uint8_t* id);

class Module {
public:
    // dlopen (RTLD_LOCAL | RTLD_NOW), check the three required exports, call
    // ModuleEntry with the library handle, then take the factory.
    static std::expected<Module, std::string> Load(const std::filesystem::path& path);

    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    // Releases the factory, calls ModuleExit and closes the library.
    ~Module();

    const std::filesystem::path& LibraryPath() const { return libraryPath_; }
    Vst3IPluginFactory* Factory() const { return factory_.get(); }
    // The factory's IPluginFactory2 view, or null when it has none.
    Vst3IPluginFactory2* Factory2() const { return factory2_.get(); }

    std::expected<Vst3PFactoryInfo, std::string> FactoryInfo() const;
    int32_t ClassCount() const;
    std::expected<Vst3PClassInfo, std::string> ClassInfo(int32_t index) const;
    std::expected<Vst3PClassInfo2, std::string> ClassInfo2(int32_t index) const;
    // The first class of the given category ("Audio Module Class" by default).
    std::optional<Vst3PClassInfo> FindClass(const char* category = VST3_kVstAudioEffectClass) const;

    // createInstance of class `cid`, asking for interface `iid`.
    template <class I>
    std::expected<ComPtr<I>, std::string> CreateInstance(const uint8_t* cid, const uint8_t* iid) const {
        auto obj = createInstance(cid, iid);
        if (!obj) return std::unexpected(obj.error());
        return ComPtr<I>::Adopt(static_cast<I*>(*obj));
    }

private:
    Module() = default;
    std::expected<void*, std::string> createInstance(const uint8_t* cid, const uint8_t* iid) const;
    void unload();

    void* library_ = nullptr;
    std::filesystem::path libraryPath_;
    Vst3ModuleExitProc moduleExit_ = nullptr;
    ComPtr<Vst3IPluginFactory> factory_;
    ComPtr<Vst3IPluginFactory2> factory2_;
};

// The shared library inside a bundle (Contents/x86_64-linux/<X>.so for a
// directory X.vst3), or the path itself when it names a .so file.
std::expected<std::filesystem::path, std::string> ResolveModuleLibrary(const std::filesystem::path& path);

}  // namespace host
