#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Reading helpers shared by the value and raw value definition registries.
namespace DefinitionDocument {

// Parses the text without exceptions. False for text that is not JSON, for
// null, for an empty object or array, and for a document that is neither an
// object nor an array: the registry must then stay as it is.
bool parse(const std::string &text, nlohmann::json &document);
// The same test for a document already parsed.
bool isDocument(const nlohmann::json &document);

// The leading decimal number of a member name as atoi reads it (leading
// blanks and a sign allowed, trailing characters ignored, 0 without digits),
// but saturated instead of overflowing.
long long leadingNumber(const std::string &text);

// A number as an integer: integers as they are, floating-point numbers
// truncated toward zero, booleans as 0 or 1, all saturated to the range of
// long long. False for anything that is not a number or a boolean.
bool toInteger(const nlohmann::json &value, long long &result);

// Writes one report line to stderr and flushes it.
void report(const char *message, long long number);

} // namespace DefinitionDocument
