// The host's Win32 pieces run against Windows' own behaviour (under wine on Linux): the PowerShell
// command line as Windows splits it, which PowerShell gets started, where libraries are looked for
// once the host has restricted the search and which folder a library finds itself in, and whether a
// GUI program's messages reach the console it was started from. Prints one line per failed check; exits with the number of failures.
//
// Expects beside itself: win_helper.exe (a GUI program), probe.dll, data\probe_user.dll; and a
// console to start from (under wine: a terminal, e.g. through script(1)).
#include "platform/script_command.h"
#include "platform/win/module_folder_win.h"
#include "platform/win/script_launch_win.h"
#include "win/win_host.h"

#include <windows.h>

#include <cstdio>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char *what, const std::wstring &detail = {})
{
    if (ok)
        return;
    ++failures;
    std::printf("FAIL: %s %ls\n", what, detail.c_str());
    std::fflush(stdout);
}

std::wstring folderOf(const std::wstring &path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring selfFolder()
{
    wchar_t self[MAX_PATH];
    return folderOf(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH)));
}

std::wstring systemFolder()
{
    wchar_t folder[MAX_PATH];
    return std::wstring(folder, GetSystemDirectoryW(folder, MAX_PATH));
}

std::string readFile(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The command line comes back from Windows' own parser as exactly the arguments meant.
void commandLineSplitsBack()
{
    const std::wstring program = powerShellPath(L"C:\\Program Files\\odd folder");
    for (const std::wstring script : {L"C:\\Users\\asha\\AppData\\Local\\Temp\\velk_updates\\apply.ps1",
                                      L"C:\\Users\\Asha Rao\\apply shop.ps1", L"C:\\dir with space\\",
                                      L"a\"b", L"a\\\\\"b c", L"\\\\server\\share\\x.ps1",
                                      L"C:\\Users\\\u0906\u0936\u093e\\apply.ps1", L""}) {
        int count = 0;
        wchar_t **argv = CommandLineToArgvW(powerShellCommandLine(program, script).c_str(), &count);
        std::vector<std::wstring> got(argv, argv + (argv ? count : 0));
        LocalFree(argv);
        const std::vector<std::wstring> meant{program, L"-NoProfile", L"-ExecutionPolicy", L"Bypass",
                                              L"-WindowStyle", L"Hidden", L"-File", script};
        check(got == meant, "command line does not split back into its arguments:", script);
    }
}

bool copy(const std::wstring &from, const std::wstring &to)
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// Only the PowerShell in the system folder is started, not one planted beside the program, in the
// current folder or on PATH.
void startsTheSystemPowerShell(const std::wstring &work)
{
    const std::wstring helper = selfFolder() + L"\\win_helper.exe";
    const std::wstring system = powerShellPath(systemFolder());
    CreateDirectoryW((systemFolder() + L"\\WindowsPowerShell").c_str(), nullptr);
    CreateDirectoryW(folderOf(system).c_str(), nullptr);
    const bool planted = copy(helper, system) && copy(helper, selfFolder() + L"\\powershell.exe")
                         && copy(helper, work + L"\\cwd\\powershell.exe")
                         && copy(helper, work + L"\\onpath\\powershell.exe");
    check(planted, "could not set up the PowerShell stand-ins");

    const std::wstring script = work + L"\\Asha Rao\\apply.ps1";
    CreateDirectoryW(folderOf(script).c_str(), nullptr);
    DeleteFileW((script + L".ran").c_str());
    check(winStartPowerShellScript(script.c_str()), "PowerShell did not start");
    std::string record;
    for (int waited = 0; record.empty() && waited < 20000; waited += 50) {
        Sleep(50);
        record = readFile(script + L".ran");
    }
    const std::string meant = utf8(system) + "\n-NoProfile\n-ExecutionPolicy\nBypass\n-WindowStyle\nHidden\n-File\n"
                              + utf8(script) + "\n";
    std::wstring got(record.begin(), record.end());
    check(record == meant, "the wrong PowerShell started, or with other arguments:", got);
    DeleteFileW((selfFolder() + L"\\powershell.exe").c_str());
}

// Once restricted, libraries come from beside the program and from System32 only; a library
// loaded by its full path from a subfolder still finds what it needs beside the program.
void librarySearchIsRestricted(const std::wstring &work)
{
    const std::wstring probe = selfFolder() + L"\\probe.dll";
    check(copy(probe, work + L"\\cwd\\cwdprobe.dll") && copy(probe, work + L"\\onpath\\pathprobe.dll"),
          "could not set up the library stand-ins");
    // Without the restriction both would load: otherwise this check would prove nothing.
    for (const wchar_t *name : {L"cwdprobe.dll", L"pathprobe.dll"}) {
        HMODULE module = LoadLibraryW(name);
        check(module != nullptr, "the stand-in does not load even before the restriction:", name);
        if (module)
            FreeLibrary(module);
    }

    check(winhost::restrictLibrarySearch(), "the library search could not be restricted");
    for (const wchar_t *name : {L"cwdprobe.dll", L"pathprobe.dll"})
        check(LoadLibraryW(name) == nullptr, "loaded from the current folder or PATH:", name);
    check(LoadLibraryW(L"probe.dll") != nullptr, "a library beside the program does not load");
    check(LoadLibraryW(L"dwmapi.dll") != nullptr, "a system library does not load");
    const std::wstring user = selfFolder() + L"\\data\\probe_user.dll";
    HMODULE userModule = LoadLibraryW(user.c_str());
    check(userModule != nullptr, "a library in data\\ does not find its dependency:", user);

    // A library knows its own folder, not the program's: where app.dll looks for its parts.
    check(moduleFolderOf(reinterpret_cast<const void *>(&selfFolder)) == selfFolder(),
          "the program's folder is not its own:", moduleFolderOf(reinterpret_cast<const void *>(&selfFolder)));
    using FolderOf = bool (*)(wchar_t *, int);
    const auto userFolder = userModule ? reinterpret_cast<FolderOf>(reinterpret_cast<void (*)()>(
                                             GetProcAddress(userModule, "probeUserFolder")))
                                       : nullptr;
    wchar_t found[MAX_PATH] = {};
    check(userFolder && userFolder(found, MAX_PATH) && selfFolder() + L"\\data" == found,
          "a library in data\\ does not find its own folder:", found);
}

// Starts the GUI helper with no standard handles, as Windows starts a GUI program, or with its
// stdout and stderr redirected to `redirect`; its exit code.
DWORD runHelper(const wchar_t *tag, HANDLE redirect = nullptr)
{
    std::wstring commandLine = L"\"" + selfFolder() + L"\\win_helper.exe\" console " + tag;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = redirect;
    startup.hStdError = redirect;
    PROCESS_INFORMATION process{};
    DWORD code = 99;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, redirect != nullptr, 0, nullptr, nullptr,
                        &startup, &process))
        return code;
    WaitForSingleObject(process.hProcess, 20000);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Everything on this program's console screen so far.
std::string consoleText()
{
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info))
        return {};
    std::wstring text(size_t(info.dwSize.X) * size_t(info.dwSize.Y), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), DWORD(text.size()), COORD{0, 0}, &read);
    CloseHandle(screen);
    return utf8(text.substr(0, read));
}

bool contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// A GUI program started from a console writes to that console; streams its starter redirected stay
// redirected; with neither it knows nobody hears it.
void messagesReachTheConsole(const std::wstring &work)
{
    if (!GetConsoleWindow()) {
        check(false, "these checks need a console to start from (run them under a terminal)");
        return;
    }
    check(runHelper(L"from-console") == 0, "started from a console, the helper thinks nobody hears it");
    const std::string shown = consoleText();
    check(contains(shown, "from-console on stderr"), "stderr did not reach the console");
    check(contains(shown, "from-console on stdout"), "stdout did not reach the console");

    const std::wstring log = work + L"\\redirected.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    check(runHelper(L"redirected", file) == 0, "with redirected streams, the helper thinks nobody hears it");
    CloseHandle(file);
    const std::string written = readFile(log);
    check(contains(written, "redirected on stderr") && contains(written, "redirected on stdout"),
          "redirected output did not reach its file");
    check(!contains(consoleText(), "redirected on"), "redirected output went to the console");

    // This program again, started without a console, starts the helper (as a double-click would).
    wchar_t self[MAX_PATH];
    std::wstring commandLine = L"\"" + std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH))
                               + L"\" --without-console";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD code = 99;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, 20000);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    check(code == 1, "without a console or redirection, the helper thinks it is heard");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--without-console")
        return int(runHelper(L"unheard"));

    // A folder of our own to be the current folder and to stand on PATH.
    const std::wstring work = selfFolder() + L"\\work";
    for (const std::wstring &folder : {work, work + L"\\cwd", work + L"\\onpath"})
        CreateDirectoryW(folder.c_str(), nullptr);
    SetCurrentDirectoryW((work + L"\\cwd").c_str());
    wchar_t path[32767];
    const DWORD length = GetEnvironmentVariableW(L"PATH", path, 32767);
    SetEnvironmentVariableW(L"PATH", (work + L"\\onpath;" + std::wstring(path, length)).c_str());

    commandLineSplitsBack();
    startsTheSystemPowerShell(work);
    librarySearchIsRestricted(work);
    messagesReachTheConsole(work);
    std::printf("%d failed\n", failures);
    return failures;
}
