// The GUI program the Windows checks start (built like the host, without a console of its own):
//  - "console TAG": attaches to its starter's console as the host does, writes "TAG on stderr" as
//    the host writes its messages and "TAG on stdout" to the standard output handle, and exits with
//    1 when stderr reached nobody;
//  - otherwise it stands in for PowerShell: it writes its own path and the arguments it was given,
//    one a line, to "<the -File argument>.ran".
#include "win/win_host.h"

#include <windows.h>

#include <shellapi.h>
#include <string>

namespace {

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

int recordStart(int argc, wchar_t **argv)
{
    std::wstring script;
    for (int i = 0; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"-File")
            script = argv[i + 1];
    }
    if (script.empty())
        return 2;
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string text = utf8(std::wstring(self, length)) + "\n";
    for (int i = 1; i < argc; ++i)
        text += utf8(argv[i]) + "\n";
    // Written under another name first, so the checks never read half a record.
    const std::wstring partial = script + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), (script + L".ran").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}

} // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 5;
    if (argc >= 3 && std::wstring(argv[1]) == L"console") {
        const bool heard = winhost::attachConsole();
        winhost::writeError((std::wstring(argv[2]) + L" on stderr").c_str());
        const std::string out = utf8(argv[2]) + " on stdout\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), DWORD(out.size()), &written, nullptr);
        return heard ? 0 : 1;
    }
    return recordStart(argc, argv);
}
