/*
 * Keeps one registry of value definitions, built on first use, and answers every DataID query from
 * it. loadDefinitions parses text into a document. loadDefinitionDocument checks each member with
 * readMember and passes the accepted ones to the registry between begin and finish. type, name,
 * configID and the range queries then read whatever the last load left. A document that fails the
 * shape check leaves the previous load in place. A document that passes it but has no acceptable
 * member empties the registry and leaves it unloaded.
 */
#include "dataid.h"

#include "definitiondocument.h"
#include "definitionregistry.h"

#include <stdexcept>

namespace {

DefinitionRegistry<DataIDDefinition> &registry()
{
    // Lookups of ids the last load did not hold get this definition, so type(), name() and
    // configID() always have an answer.
    static DefinitionRegistry<DataIDDefinition> instance(
        DataIDDefinition {0, 0, 5, QByteArrayLiteral("unknown")});
    return instance;
}

// One member of the document; false (after a report) when it is rejected.
bool readMember(const std::string &memberName, const nlohmann::json &value, DataIDDefinition &definition)
{
    using DefinitionDocument::report;
    // The id is read the way atoi reads the member name, so "12abc" counts as 12 and a name
    // without digits becomes 0, which is rejected just below.
    const long long id = DefinitionDocument::leadingNumber(memberName);
    if (id < 1 || id > 32767) {
        report("Out of range id for DataID: ", id);
        return false;
    }
    if (!value.is_object()) {
        report("Invalid definition of DataID: ", id);
        return false;
    }
    const auto type = value.find("Type");
    const auto name = value.find("Name");
    // Type must be a non-negative JSON integer; a negative or floating-point Type is rejected
    // rather than converted.
    if (type == value.end() || !type->is_number_unsigned() || name == value.end() || !name->is_string()) {
        report("Invalid definition of DataID: ", id);
        return false;
    }
    if (type->get<nlohmann::json::number_unsigned_t>() > 127) {
        report("Out of range type for DataID: ", id);
        return false;
    }
    // ConfigGroup is optional and defaults to 0. Unlike Type, it goes through toInteger, so 1.9
    // becomes 1 and true becomes 1.
    long long group = 0;
    const auto configGroup = value.find("ConfigGroup");
    if (configGroup != value.end()) {
        if (!DefinitionDocument::toInteger(*configGroup, group)) {
            report("Invalid definition of DataID: ", id);
            return false;
        }
        if (group < 0 || group > 127) {
            report("Out of range config group for DataID: ", id);
            return false;
        }
    }
    // The checks above keep these casts lossless: id 1 to 32767, type and group 0 to 127.
    definition.id = static_cast<std::uint16_t>(id);
    definition.type = static_cast<std::uint8_t>(type->get<nlohmann::json::number_unsigned_t>());
    definition.configGroup = static_cast<std::uint8_t>(group);
    definition.name = QByteArray::fromStdString(name->get<std::string>());
    return true;
}

} // namespace

DataID::DataID(int id)
{
    // Zero passes here although loaded ids start at 1, so DataID(0) constructs but isValid() is
    // false.
    if (id < 0 || id > 32767)
        throw std::invalid_argument("Integer is not a valid DataID.");
    m_id = static_cast<std::uint16_t>(id);
}

bool DataID::isValid() const
{
    return isValidId(m_id);
}

int DataID::type() const
{
    return registry().lookup(m_id).type;
}

QString DataID::name() const
{
    return QString::fromUtf8(registry().lookup(m_id).name);
}

int DataID::configID() const
{
    const DataIDDefinition &definition = registry().lookup(m_id);
    // Example: id 300 with group 1 answers 300; a definition with group 7 answers 7; an id the
    // registry does not hold answers 5 from the unknown-id definition.
    return definition.configGroup == 1 ? int(m_id) : int(definition.configGroup);
}

bool DataID::isValidId(int id)
{
    return registry().contains(id);
}

bool DataID::inRange(int id)
{
    // While nothing is loaded, highest() is 0, so only id 0 is in range.
    return id >= 0 && id <= registry().highest();
}

int DataID::minId()
{
    return registry().isLoaded() ? registry().lowest() : -1;
}

int DataID::maxId()
{
    return registry().isLoaded() ? registry().highest() : -1;
}

bool DataID::isLoaded()
{
    return registry().isLoaded();
}

bool DataID::loadDefinitions(const std::string &json)
{
    nlohmann::json document;
    // Short-circuit: text that is not a non-empty object or array never reaches the registry.
    return DefinitionDocument::parse(json, document) && loadDefinitionDocument(document);
}

bool DataID::loadDefinitionDocument(const nlohmann::json &document)
{
    // Only an object of definitions is a value definition document; anything
    // else leaves the registry as it is.
    if (!DefinitionDocument::isDocument(document) || !document.is_object())
        return false;

    auto &r = registry();
    // From here on the previous definitions are gone, even if every member below is rejected.
    r.begin(document.size());
    // Members come in ascending byte order of their names.
    for (const auto &member : document.items()) {
        DataIDDefinition definition;
        // readMember has already reported the rejected member; the rest of the document still
        // loads.
        if (!readMember(member.key(), member.value(), definition))
            continue;
        const int id = definition.id;
        // The first definition of an id stays. JSON keys are unique, but "7" and "07" both read as
        // id 7, so a duplicate is possible.
        if (!r.add(std::move(definition)))
            DefinitionDocument::report("Duplicate definition of DataID: ", id);
    }
    return r.finish();
}
