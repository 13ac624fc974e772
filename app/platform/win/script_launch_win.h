#pragma once

// Starts "powershell.exe -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File <script>" as a
// process of its own without a console window, so it outlives the app. True when it started.
bool winStartPowerShellScript(const wchar_t *scriptPath);
