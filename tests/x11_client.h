// A second X client for the editor tests: it moves the pointer, presses
// buttons and keys through the XTEST extension, so the editor receives real
// server events, and it owns and reads the CLIPBOARD selection the way another
// application does.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace editortest {

class XInput {
public:
    static std::expected<std::unique_ptr<XInput>, std::string> Open();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    ~XInput();

    // Screen coordinates (the test's parent window sits at the origin).
    void MoveTo(int x, int y);
    void Press(int button);
    void Release(int button);
    // A key by keysym; characters that need Shift on the server's keymap get
    // it pressed around them.
    void Key(uint32_t keysym, bool down);
    void Tap(uint32_t keysym);
    void TapWith(uint32_t modifierKeysym, uint32_t keysym);
    void Type(const std::string& text);
    // Waits until the server has processed everything sent so far.
    void Sync();

private:
    XInput() = default;
    struct keyOf {
        uint8_t code = 0;
        bool shifted = false;
    };
    std::optional<keyOf> find(uint32_t keysym) const;
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0);

    xcb_connection_t* c_ = nullptr;
    uint32_t root_ = 0;
    uint8_t minKeycode_ = 0;
    int keysymsPerKeycode_ = 0;
    std::unique_ptr<uint32_t[]> keysyms_;
    int keycodeCount_ = 0;
};

// Another application's clipboard: Own() takes the CLIPBOARD selection and
// serves the text from a thread of its own; Fetch() asks the current owner
// for UTF8_STRING and returns the answer once it arrives (pump runs the
// editor's host loop meanwhile, since the owner may be the editor).
class ClipboardClient {
public:
    static std::expected<std::unique_ptr<ClipboardClient>, std::string> Open();
    ClipboardClient(const ClipboardClient&) = delete;
    ClipboardClient& operator=(const ClipboardClient&) = delete;
    ~ClipboardClient();

    // Offered as UTF8_STRING.
    void Own(const std::string& text);
    // The owner's text, or none when it refused or did not answer in time.
    std::optional<std::string> Fetch(const std::function<void()>& pump);
    // How many SelectionRequests this client answered while owning.
    int Served() const { return served_; }

private:
    ClipboardClient() = default;
    void serve();
    uint32_t atom(const char* name) const;

    xcb_connection_t* c_ = nullptr;
    uint32_t window_ = 0;
    uint32_t clipboard_ = 0, utf8_ = 0, targets_ = 0, property_ = 0;
    std::mutex mutex_;
    std::string text_;
    std::atomic<int> served_{0};
    std::atomic<bool> stop_{false};
    // The answer to our own ConvertSelection, handed over from the thread.
    std::optional<std::optional<std::string>> answer_;
    std::thread thread_;
};

}  // namespace editortest
