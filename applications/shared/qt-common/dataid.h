#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

// What the server defines for one computed value.
struct DataIDDefinition
{
    std::uint16_t id = 0;
    std::uint8_t type = 0;
    std::uint8_t configGroup = 0;
    QByteArray name; // UTF-8
};

// A 16-bit id of a value the server computes, and the process-wide registry
// of the server's value definitions behind it. The registry is refilled at
// every connection from "getValueDefinition"; ids it does not hold answer
// type 0, name "unknown" and configuration id 5. GUI thread only.
class DataID
{
public:
    // Throws std::invalid_argument("Integer is not a valid DataID.") outside
    // 0 to 32767. Does not consult the registry.
    DataID(int id);

    int id() const { return m_id; }

    bool isValid() const;
    int type() const;
    // A copy: the registry's text is replaced by the next load.
    QString name() const;
    // The id itself for values of configuration group 1, else the group.
    int configID() const;

    static bool isValidId(int id);
    // 0 up to the highest id of the last load, both included.
    static bool inRange(int id);
    // The lowest and highest id of the last load, -1 while nothing is loaded.
    static int minId();
    static int maxId();
    static bool isLoaded();
    // Fills the registry from a value definition document: an object whose
    // member names are decimal ids and whose values hold "Type", "Name" and
    // optionally "ConfigGroup". An empty or malformed document changes nothing.
    // Rejected members are reported on stderr and skipped. Returns whether the
    // registry holds at least one definition.
    static bool loadDefinitions(const std::string &json);
    // The same from a document already parsed (a server reply's result).
    static bool loadDefinitionDocument(const nlohmann::json &document);

    friend bool operator==(DataID a, DataID b) { return a.m_id == b.m_id; }
    friend bool operator!=(DataID a, DataID b) { return a.m_id != b.m_id; }

private:
    std::uint16_t m_id;
};
