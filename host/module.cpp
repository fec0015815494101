#include "host/module.h"

#include <dlfcn.h>

#include <cstring>
#include <system_error>

namespace host {

std::string IdToString(const uint8_t* id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(32, '0');
    for (int i = 0; i < 16; ++i) {
        s[static_cast<size_t>(2 * i)] = kDigits[id[i] >> 4];
        s[static_cast<size_t>(2 * i + 1)] = kDigits[id[i] & 15];
    }
    return s;
}

std::expected<std::filesystem::path, std::string> ResolveModuleLibrary(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return std::unexpected("cannot open " + path.string() + ": no such file or directory");
    if (fs::is_regular_file(status)) {
        if (path.extension() == ".so") return path;
        return std::unexpected(path.string() + " is not a VST3 bundle (expected a directory X.vst3 or a .so file)");
    }
    // "Velmor.vst3/" names the bundle just as well as "Velmor.vst3".
    const fs::path bundle = path.has_filename() ? path : path.parent_path();
    if (!fs::is_directory(status) || bundle.extension() != ".vst3")
        return std::unexpected(path.string() + " is not a VST3 bundle (expected a directory X.vst3 or a .so file)");
    const fs::path library = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    if (!fs::is_regular_file(library, ec))
        return std::unexpected(path.string() + " is not a VST3 bundle (missing " + library.string() + ")");
    return library;
}

std::expected<Module, std::string> Module::Load(const std::filesystem::path& path) {
    auto library = ResolveModuleLibrary(path);
    if (!library) return std::unexpected(library.error());

    Module m;
    m.libraryPath_ = *library;
    m.library_ = dlopen(library->c_str(), RTLD_LOCAL | RTLD_NOW);
    if (!m.library_) {
        const char* why = dlerror();
        return std::unexpected("cannot load " + library->string() + ": " + (why ? why : "unknown error"));
    }

    // A Linux host must refuse a module that lacks any of the three.
    void* getFactory = dlsym(m.library_, "GetPluginFactory");
    void* entry = dlsym(m.library_, "ModuleEntry");
    void* exit = dlsym(m.library_, "ModuleExit");
    for (auto [symbol, name] : {std::pair{getFactory, "GetPluginFactory"}, std::pair{entry, "ModuleEntry"},
                                std::pair{exit, "ModuleExit"}}) {
        if (!symbol) return std::unexpected(library->string() + " does not export " + name);
    }

    auto moduleEntry = reinterpret_cast<Vst3ModuleEntryProc>(entry);
    if (!moduleEntry(m.library_)) return std::unexpected("ModuleEntry of " + library->string() + " failed");
    m.moduleExit_ = reinterpret_cast<Vst3ModuleExitProc>(exit);

    Vst3IPluginFactory* factory = reinterpret_cast<Vst3GetPluginFactoryProc>(getFactory)();
    if (!factory) return std::unexpected("GetPluginFactory of " + library->string() + " returned no factory");
    m.factory_ = ComPtr<Vst3IPluginFactory>::Adopt(factory);
    m.factory2_ = QueryInterface<Vst3IPluginFactory2>(factory, VST3_IID_IPluginFactory2);
    return m;
}

Module::Module(Module&& other) noexcept
    : library_(std::exchange(other.library_, nullptr)),
      libraryPath_(std::move(other.libraryPath_)),
      moduleExit_(std::exchange(other.moduleExit_, nullptr)),
      factory_(std::move(other.factory_)),
      factory2_(std::move(other.factory2_)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        unload();
        library_ = std::exchange(other.library_, nullptr);
        libraryPath_ = std::move(other.libraryPath_);
        moduleExit_ = std::exchange(other.moduleExit_, nullptr);
        factory_ = std::move(other.factory_);
        factory2_ = std::move(other.factory2_);
    }
    return *this;
}

Module::~Module() { unload(); }

void Module::unload() {
    factory2_.Reset();
    factory_.Reset();
    if (moduleExit_) std::exchange(moduleExit_, nullptr)();
    if (library_) dlclose(std::exchange(library_, nullptr));
}

std::expected<Vst3PFactoryInfo, std::string> Module::FactoryInfo() const {
    Vst3PFactoryInfo info{};
    const Vst3TResult r = factory_->lpVtbl->getFactoryInfo(factory_.get(), &info);
    if (r != VST3_kResultOk) return std::unexpected("getFactoryInfo failed with result " + std::to_string(r));
    return info;
}

int32_t Module::ClassCount() const { return factory_->lpVtbl->countClasses(factory_.get()); }

std::expected<Vst3PClassInfo, std::string> Module::ClassInfo(int32_t index) const {
    Vst3PClassInfo info{};
    const Vst3TResult r = factory_->lpVtbl->getClassInfo(factory_.get(), index, &info);
    if (r != VST3_kResultOk)
        return std::unexpected("getClassInfo(" + std::to_string(index) + ") failed with result " + std::to_string(r));
    return info;
}

std::expected<Vst3PClassInfo2, std::string> Module::ClassInfo2(int32_t index) const {
    if (!factory2_) return std::unexpected(std::string("the factory has no IPluginFactory2"));
    Vst3PClassInfo2 info{};
    const Vst3TResult r = factory2_->lpVtbl->getClassInfo2(factory2_.get(), index, &info);
    if (r != VST3_kResultOk)
        return std::unexpected("getClassInfo2(" + std::to_string(index) + ") failed with result " + std::to_string(r));
    return info;
}

std::optional<Vst3PClassInfo> Module::FindClass(const char* category) const {
    for (int32_t i = 0, n = ClassCount(); i < n; ++i) {
        auto info = ClassInfo(i);
        if (info && std::strncmp(info->category, category, sizeof info->category) == 0) return *info;
    }
    return std::nullopt;
}

std::expected<void*, std::string> Module::createInstance(const uint8_t* cid, const uint8_t* iid) const {
    void* obj = nullptr;
    const Vst3TResult r = factory_->lpVtbl->createInstance(factory_.get(), cid, iid, &obj);
    if (r != VST3_kResultOk || !obj)
        return std::unexpected("createInstance of class " + IdToString(cid) + " failed with result " +
                               std::to_string(r));
    return obj;
}

}  // namespace host
