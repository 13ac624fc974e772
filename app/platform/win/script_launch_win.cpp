/*
 * Builds the PowerShell command line with the shared helpers and starts it as a hidden process.
 */
#include "script_launch_win.h"

#include "../script_command.h"

#include <windows.h>

#include <string>

bool winStartPowerShellScript(const wchar_t *scriptPath)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // On success the length leaves out the terminating null; MAX_PATH or more is the size needed,
    // and the buffer then holds no path.
    if (length == 0 || length >= MAX_PATH)
        return false;
    // The program by its full path, and as the application name too, so nothing is searched for.
    const std::wstring program = powerShellPath(std::wstring_view(folder, length));
    std::wstring commandLine = powerShellCommandLine(program, scriptPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable string.
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                                        &process);
    if (!started)
        return false;
    // Closing the handles only gives up this process's references; the started one runs on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
