// harmolo-render as a function: the whole program short of turning argv into UTF-8 strings.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// Args without the program name. Returns the exit code: 0 done, 1 failed, 2 bad command line.
// Every failure writes exactly one line "harmolo-render: <message>" to Err.
int RunHarmoloRender(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
