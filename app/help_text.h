// What "--help" and "--version", each as the only argument, print: the
// whole command line for a person at a terminal, and the program's version.
#pragma once

#include <string>

std::string HelpText();

// "mergepdf N.N.N" and a line end.
std::string VersionText();
