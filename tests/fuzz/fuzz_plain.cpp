// A store page's HTML to the plain text shown.
#include "qt_fuzz.h"
#include "screens/pages_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)PageScreenState::plain(fuzzText(data, size));
    return 0;
}
