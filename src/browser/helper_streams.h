#pragma once
// The standard streams of the helpers. The protocol of a helper that talks to the program over them moves off
// them, since the engine's own processes inherit the standard streams and could write into the answers or
// hold the program's pipes open after the helper has gone. And the engine talks: its processes and Qt's
// messages report their set-up and every page's console, which would land on the program's standard error
// at every rendered round, where only real errors belong.

#include <string>

namespace qw::browser {

// The program's input and output channels, moved to descriptors closed on exec; standard input becomes
// /dev/null and standard output standard error. False, with the reason printed, when they cannot be moved.
bool TakeProtocolStreams(const char* helper, int& input, int& output);

// From here on standard output and standard error, as every engine process inherits them, lead to /dev/null;
// the standard error the helper was given keeps only its own errors (HelperError) and Qt's critical and fatal
// messages, each as "helper: text". Call it after CloseAllBut, which would close the kept descriptor.
void QuietEngine(const char* helper);

// Writes "helper: text" as a line to the standard error the helper was given.
void HelperError(const std::string& text);

}  // namespace qw::browser
