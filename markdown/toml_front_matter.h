#pragma once

#include <string>

class FrontMatterEntries;

// Reads a TOML front matter's body (UTF-8, without its fences) into `entries`, keys in the order
// written: a table's keys as paths ("params.color"), an array as its items joined by ", ", a
// string as read, a date or number as TOML writes it. Throws a std::exception when the body does
// not parse.
void readTomlFrontMatter(const std::string &body, FrontMatterEntries &entries);
