#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

// What the server defines for one raw sensor quantity.
struct RawDataIDDefinition
{
    std::uint16_t id = 0;
    std::uint8_t type = 0;
    std::uint32_t timeout = 0;
    QByteArray name; // UTF-8
};

// A 16-bit id of a raw sensor quantity, and the process-wide registry of the
// server's raw definitions behind it, filled from "getInputDataDefinition".
// Ids the registry does not hold answer type 0, time-out 0 and name
// "unknown". GUI thread only.
class RawDataID
{
public:
    // Throws std::invalid_argument("Integer is not a valid RawDataID") when the
    // registry holds no definition for the id; test isValidId first.
    RawDataID(int id);

    int id() const { return m_id; }

    int type() const;
    quint32 timeout() const;
    // A copy: the registry's text is replaced by the next load.
    QString name() const;

    static bool isValidId(int id);
    static int minId();
    static int maxId();
    // Every id from the lowest to the highest of the last load is defined.
    static bool isContiguous();
    // Fills the registry from an input data definition document: an array of
    // objects with "id", "name", "type" and optionally "timeout" (an object of
    // such objects is read the same way). An empty or malformed document
    // changes nothing. Rejected elements are reported on stderr and skipped.
    // Returns whether the registry holds at least one definition.
    static bool loadDefinitions(const std::string &json);
    // The same from a document already parsed (a server reply's result).
    static bool loadDefinitionDocument(const nlohmann::json &document);

    friend bool operator==(RawDataID a, RawDataID b) { return a.m_id == b.m_id; }
    friend bool operator!=(RawDataID a, RawDataID b) { return a.m_id != b.m_id; }

private:
    std::uint16_t m_id;
};
