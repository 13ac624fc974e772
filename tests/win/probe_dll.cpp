// A library that does nothing: the checks only look at where Windows finds it.
extern "C" __declspec(dllexport) int probeAnswer() { return 42; }
