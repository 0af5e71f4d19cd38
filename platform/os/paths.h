// Paths are UTF-8 byte strings with "/" separators; a "\" read from a file written on
// Windows is taken as "/". Paths compare case-sensitively.
#pragma once
#include <string>
#include <string_view>

namespace tw::os {

// Every "\" becomes "/".
std::string normalizeSeparators(std::string_view path);

// Joins folder and name ("\" read as "/"). A name that is absolute replaces the folder;
// "." and ".." parts are resolved lexically (".." never climbs above "/").
std::string combinePath(std::string_view folder, std::string_view name);

// Resolves "." and "..", folds repeated "/", keeps a leading "/" and a final "/".
std::string normalizePath(std::string_view path);

// The text after the last separator ("/" or "\"); the whole path when it has none.
std::string filePart(std::string_view path);

// The text up to and including the last separator, or empty.
std::string pathPart(std::string_view path);

// The text after the last "." of the file part, without the dot; empty when none.
std::string extensionPart(std::string_view path);

// The path without ".extension" of its file part.
std::string withoutExtension(std::string_view path);

bool isPathSeparator(char c);

// A path beginning with "/" (after "\" is read as "/"). An empty path is not absolute.
bool isAbsolutePath(std::string_view path);

// The path with exactly one final "/" (an empty path stays empty).
std::string withTrailingSeparator(std::string_view path);

// The path without final separators ("/" stays "/").
std::string withoutTrailingSeparator(std::string_view path);

// An absolute, normalised form of the path, relative paths taken from the current folder.
std::string absolutePath(std::string_view path);

std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);

// The absolute path of the running program (from /proc/self/exe).
std::string executablePath();

}  // namespace tw::os
