#pragma once

// Starts "<system folder>\WindowsPowerShell\v1.0\powershell.exe -NoProfile -ExecutionPolicy Bypass
// -WindowStyle Hidden -File <script>" as a process of its own without a console window, so it
// outlives the app. True when it started.
bool winStartPowerShellScript(const wchar_t *scriptPath);
