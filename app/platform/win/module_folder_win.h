#pragma once

#include <string>

// The folder of the executable or library that holds `address` (no trailing backslash), or empty.
std::wstring moduleFolderOf(const void *address);
