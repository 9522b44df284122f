#pragma once

#include <QString>

// The longest name of one folder entry: 255 bytes of the local encoding
// (Linux, macOS), 255 UTF-16 units (Windows).
constexpr int maxFileNameLength = 255;

// The length of a folder entry's name as the file system counts it.
int fileNameLength(const QString &name);

// The path of a file beside path (in its folder) named prefix + path's file
// name + ending, when that name leaves reserve units free below the limit
// (for endings that others add, such as SQLite's "-journal"). Otherwise the
// file name is shortened by whole characters and followed by "~" and eight
// hex digits taken from the whole name, so that the name fits and two long
// names that begin alike still differ.
QString siblingName(const QString &path, const QString &prefix, const QString &ending, int reserve = 0);
