#pragma once

#include <string>
#include <string_view>

// How an update's apply script is started on Windows, in plain C++ so it is tested everywhere:
// PowerShell by its full path under the system folder (never by a bare name, which Windows would
// look for in the app's folder and the current folder first), with a command line that Windows'
// own argument parser reads back exactly.

// "<system folder>\WindowsPowerShell\v1.0\powershell.exe"; empty when the folder is unknown.
std::wstring powerShellPath(std::wstring_view systemFolder);

// One argument as CommandLineToArgvW and the C runtime read it back: in quotes, with the
// backslashes before a quote (and at the end) doubled and the quote itself escaped.
std::wstring quoteArgument(std::wstring_view argument);

// The whole command line for the script, the program first:
// "<program>" -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File "<script>"
std::wstring powerShellCommandLine(std::wstring_view program, std::wstring_view script);
