// Stands in for data\app.dll: it lies in a subfolder and needs a library that lies beside the
// program, as app.dll needs Qt's; and it finds its own folder, where app.dll finds its parts.
#include "platform/win/module_folder_win.h"

#include <cwchar>

extern "C" __declspec(dllimport) int probeAnswer();
extern "C" __declspec(dllexport) int probeUserAnswer() { return probeAnswer() + 1; }

// Its folder into `out` (`size` characters with the terminating zero); false when it does not fit.
extern "C" __declspec(dllexport) bool probeUserFolder(wchar_t *out, int size)
{
    const std::wstring folder = moduleFolderOf(reinterpret_cast<const void *>(&probeUserAnswer));
    if (folder.empty() || int(folder.size()) >= size)
        return false;
    std::wmemcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}
