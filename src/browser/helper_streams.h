#pragma once
// The standard streams of a helper that talks to the program over them: the protocol moves off them, since
// the engine's own processes inherit the standard streams and could write into the answers or hold the
// program's pipes open after the helper has gone. Standard input becomes /dev/null and standard output
// becomes standard error, for anything they print.

namespace qw::browser {

// The program's input and output channels, moved to descriptors closed on exec. False, with the reason
// printed, when they cannot be moved.
bool TakeProtocolStreams(const char* helper, int& input, int& output);

}  // namespace qw::browser
