/*
 * Maps an address to its loaded module, reads that module's file name and cuts the last component;
 * failures give an empty string.
 */
#include "module_folder_win.h"

#include <windows.h>

std::wstring moduleFolderOf(const void *address)
{
    HMODULE module = nullptr;
    // No reference is taken, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    // Long paths do not fit MAX_PATH: grow until the name is not cut.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A cut name returns the full buffer size, so only a smaller length is complete.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Doubling from 260 ends at 33280, the last size tried.
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
