// The test API over the headless host.
#include "testing/headless.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel/user_folder.h"
#include "testing/headless_host.h"
#include "testing/png.h"
#include "user/keys.h"
#include "user/user_internal.h"

namespace headless {

namespace {

void Inject(host::EventType type, int x = 0, int y = 0) {
    host::Event e{type};
    e.x = x;
    e.y = y;
    Host().Inject(e);
}

// A key as a host reports it. A key no host has (a punctuation key) comes,
// as from the real host, as the character it types alone.
void InjectKey(host::EventType type, unsigned vk, unsigned char ch, bool repeat) {
    host::Event e{type};
    e.key = user::KeyOfVirtualKey(vk);
    if (e.key == host::Key::None) {
        if (type != host::EventType::KeyDown || ch == 0) return;
        e.type = host::EventType::Char;
    }
    std::string text = user::Utf8FromCp1252(ch);
    text.copy(e.text, sizeof e.text - 1);
    e.repeat = repeat;
    Host().Inject(e);
}

}  // namespace

// Tests run side by side: each keeps the guard's files in a folder of its
// own in its directory, so that none takes another for a running copy or is
// asked about the others' windows.
void KeepToOwnFolder() {
    static std::string folder;
    if (!folder.empty()) return;
    std::error_code ignored;
    std::string pattern = (std::filesystem::current_path(ignored) / ".runtime-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;  // then it meets the others after all
    folder = pattern;
    plat::UseUserFolder(folder);
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    });
}

void InstallHost() {
    KeepToOwnFolder();
    Host();
}

int WaitExit(int timeoutMs) {
    int code = -1;
    return Host().WaitEnded(timeoutMs, code) ? code : -1;
}

bool WaitIdle(int timeoutMs) { return Host().WaitIdle(timeoutMs); }

void MouseMove(int x, int y) { Inject(host::EventType::MouseMove, x, y); }

void MouseDown(int x, int y) {
    MouseMove(x, y);
    Inject(host::EventType::MouseDown, x, y);
}

void MouseUp(int x, int y) {
    MouseMove(x, y);
    Inject(host::EventType::MouseUp, x, y);
}

void Click(int x, int y) {
    MouseDown(x, y);
    Inject(host::EventType::MouseUp, x, y);
}

void KeyDown(unsigned vk, bool repeat) { InjectKey(host::EventType::KeyDown, vk, 0, repeat); }

void KeyUp(unsigned vk) { InjectKey(host::EventType::KeyUp, vk, 0, false); }

void Type(unsigned vk, char ch) {
    InjectKey(host::EventType::KeyDown, vk, static_cast<unsigned char>(ch), false);
    KeyUp(vk);
}

void SetActive(bool active) { Inject(active ? host::EventType::FocusGained : host::EventType::FocusLost); }

void RequestClose() { Inject(host::EventType::Close); }

uint32_t Pixel(int x, int y) { return Host().Pixel(x, y); }

std::vector<uint32_t> Screen() { return Host().Screen(); }

bool SaveScreenshot(const std::string& pngPath) {
    std::vector<uint32_t> screen = Host().Screen();
    return host::WritePng(pngPath, screen.data(), host::kScreenWidth, host::kScreenHeight);
}

int RaiseCount() { return Host().RaiseCount(); }

bool DisplayModeSet() { return Host().DisplayModeSet(); }

void RefuseDisplayMode() { Host().RefuseDisplayMode(true); }

HCURSOR ShownCursor() { return user::ShownCursor(); }
bool WaitCursorShown() { return Host().WaitCursorShown(); }

}  // namespace headless
