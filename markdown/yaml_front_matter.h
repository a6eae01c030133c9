#pragma once

#include <string>

class FrontMatterEntries;

// Reads a YAML front matter's body (UTF-8, without its fences) into `entries`: a nested map's
// keys as paths ("params.color"), a list as its items joined by ", ", a scalar as YAML reads it.
// Throws a std::exception when the body is no map or does not parse, or when its aliases or
// nesting go beyond small bounds: hostile blocks cost little and are refused.
void readYamlFrontMatter(const std::string &body, FrontMatterEntries &entries);
