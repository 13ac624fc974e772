#include "script_command.h"

std::wstring powerShellPath(std::wstring_view systemFolder)
{
    if (systemFolder.empty())
        return {};
    std::wstring path(systemFolder);
    if (path.back() != L'\\')
        path += L'\\';
    return path + L"WindowsPowerShell\\v1.0\\powershell.exe";
}

std::wstring quoteArgument(std::wstring_view argument)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring powerShellCommandLine(std::wstring_view program, std::wstring_view script)
{
    // The program name is read by other rules (no escapes, the first quote pair ends it); a Windows
    // path holds no quote, so plain quotes keep a folder with spaces in one piece.
    std::wstring line = L"\"";
    line += program;
    line += L"\" -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File ";
    return line + quoteArgument(script);
}
