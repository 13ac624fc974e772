#include "win_host.h"

#include <windows.h>

#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <string>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace winhost {

namespace {

// Whether a standard handle leads somewhere: a console, or a file or pipe the starter gave. A GUI
// program started without redirection has none.
bool usable(HANDLE handle)
{
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points one standard stream at the console: the Win32 handle (what writeError uses) and the C
// runtime's stream (what other code's printf uses).
void toConsole(DWORD which, FILE *stream)
{
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE)
        SetStdHandle(which, console);
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stream) == 0 && stream == stderr)
        setvbuf(stderr, nullptr, _IONBF, 0);
}

} // namespace

bool restrictLibrarySearch()
{
    // The empty entry takes the current folder out of the classic search order; the default set
    // below then leaves only the program's own folder and System32 (no current folder, no PATH).
    SetDllDirectoryW(L"");
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

bool attachConsole()
{
    // Streams the starter redirected stay where they are; only missing ones go to the console.
    const bool outGiven = usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errGiven = usable(GetStdHandle(STD_ERROR_HANDLE));
    // ERROR_ACCESS_DENIED: a console is attached already.
    const bool console = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED
                         || (IsDebuggerPresent() && AllocConsole());
    if (console) {
        if (!outGiven)
            toConsole(STD_OUTPUT_HANDLE, stdout);
        if (!errGiven)
            toConsole(STD_ERROR_HANDLE, stderr);
        std::ios::sync_with_stdio();
    }
    return usable(GetStdHandle(STD_ERROR_HANDLE));
}

void writeError(const wchar_t *text)
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!usable(error))
        return;
    std::wstring line(text);
    line += L"\n";
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, line.data(), DWORD(line.size()), &written, nullptr);
        return;
    }
    // A file or a pipe gets UTF-8.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), bytes.data(), size, nullptr, nullptr);
    WriteFile(error, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void showError(const wchar_t *text)
{
    MessageBoxW(nullptr, text, L"TALVOR Shop", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

ComApartment::ComApartment()
{
    m_initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment()
{
    if (m_initialised)
        CoUninitialize();
}

void enableNonClientDpiScaling(void *hwnd)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableFn>(reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(static_cast<HWND>(hwnd));
    FreeLibrary(user32);
}

int appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return -1;
    return value == 0 ? 0 : 1;
}

void applyTitleBarTheme(void *hwnd)
{
    const int light = appsUseLightTheme();
    if (light < 0)
        return;
    BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(hwnd), DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

bool isColourisationChange(void *msg, void *hwnd)
{
    const MSG *message = static_cast<const MSG *>(msg);
    return message && message->hwnd == static_cast<HWND>(hwnd) && message->message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

} // namespace winhost
