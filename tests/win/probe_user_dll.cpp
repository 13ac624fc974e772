// Stands in for data\app.dll: it lies in a subfolder and needs a library that lies beside the
// program, as app.dll needs Qt's.
extern "C" __declspec(dllimport) int probeAnswer();
extern "C" __declspec(dllexport) int probeUserAnswer() { return probeAnswer() + 1; }
