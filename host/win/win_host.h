#pragma once

// Windows services of the host, kept free of Qt so they compile on their own.
namespace winhost {

// Library loads look only beside the program and in System32, never in the current folder or on
// PATH. Called first thing in main, before anything is loaded by name. False when Windows refused.
bool restrictLibrarySearch();

// Output goes to the console the program was started from (under a debugger without one, a new
// console opens): stdout and stderr, both the standard handles and the C runtime's streams, are
// reopened onto it unless the starter redirected them. True when stderr reaches someone, a console
// or a redirected stream.
bool attachConsole();

// One line to the standard error handle: as text to a console, as UTF-8 to a file or pipe.
void writeError(const wchar_t *text);

// A modal error box, for a failure nobody would otherwise hear of.
void showError(const wchar_t *text);

// COM for this thread as a single-threaded apartment, for the window's lifetime.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_initialised = false;
};

// Scales the non-client area with the monitor's DPI where Windows offers it (loaded by name).
void enableNonClientDpiScaling(void *hwnd);

// Dark title bar exactly when "AppsUseLightTheme" is 0; unchanged when the value cannot be read.
void applyTitleBarTheme(void *hwnd);

// Whether `msg` (a MSG*) tells `hwnd` that the colourisation changed.
bool isColourisationChange(void *msg, void *hwnd);

// The user's app mode: 1 light, 0 dark, -1 unreadable.
int appsUseLightTheme();

} // namespace winhost
