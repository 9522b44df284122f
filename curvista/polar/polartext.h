#pragma once

#include <QByteArray>
#include <QVector>

#include <istream>
#include <string>
#include <vector>

// Reading the numbers of text polars: a line is split at white space, and a
// number is a whole token in C notation ("5,5" and "6.1kn" are none).
namespace PolarText {

// The lines of the stream without their line ends (LF or CR LF).
std::vector<std::string> readLines(std::istream &stream);
QVector<QByteArray> tokens(const std::string &line);
// A finite number; false for anything else.
bool toNumber(const QByteArray &token, double &value);
// A number, also one that is not finite: "inf", "-inf", "nan", or one
// beyond a double's range (then +-inf). For a line's wind speed, which the
// plausibility check then refuses with its line instead of taking the line
// for a header.
bool toAnyNumber(const QByteArray &token, double &value);
// A whole number of at least 1.
bool toCount(const QByteArray &token, unsigned &value);

} // namespace PolarText
