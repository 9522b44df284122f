/*
 * Keeps the raw-id definitions in one registry built on first use and answers every RawDataID
 * query from it. loadDefinitionDocument starts a load with begin, reads each element through
 * readElement, skips rejected elements and reports duplicates, and returns what finish returns.
 * minId and maxId give -1 while the registry is not loaded. A RawDataID can only be constructed
 * for an id the registry contains.
 */
#include "rawdataid.h"

#include "definitiondocument.h"
#include "definitionregistry.h"

#include <limits>
#include <stdexcept>

namespace {

DefinitionRegistry<RawDataIDDefinition> &registry()
{
    // Constructed on the first call, whichever query or load makes it.
    static DefinitionRegistry<RawDataIDDefinition> instance(
        RawDataIDDefinition {0, 0, 0, QByteArrayLiteral("unknown")});
    return instance;
}

// One element of the document; false (after a report) when it is rejected.
bool readElement(const nlohmann::json &element, RawDataIDDefinition &definition)
{
    using DefinitionDocument::report;
    // A non-object has no id to read, so it is reported with 0.
    if (!element.is_object()) {
        report("Invalid definition of RawDataID: ", 0);
        return false;
    }
    const auto id = element.find("id");
    const auto name = element.find("name");
    const auto type = element.find("type");
    if (id == element.end() || !id->is_number_unsigned() || name == element.end() || !name->is_string()
        || type == element.end() || !type->is_number_unsigned()) {
        // The id is reported when it converts; a boolean id is reported as 0 without being
        // converted.
        long long reported = 0;
        if (id != element.end() && !id->is_boolean())
            DefinitionDocument::toInteger(*id, reported);
        report("Invalid definition of RawDataID: ", reported);
        return false;
    }
    const auto wideId = id->get<nlohmann::json::number_unsigned_t>();
    // The cast to uint16_t below relies on this upper bound of 32767.
    if (wideId > 32767) {
        long long reported = 0;
        DefinitionDocument::toInteger(*id, reported);
        report("Out of range id for RawDataID: ", reported);
        return false;
    }
    // Types go up to 127 to fit the uint8_t cast, and a bad type is reported under the id, which
    // has already been checked.
    if (type->get<nlohmann::json::number_unsigned_t>() > 127) {
        report("Out of range type for RawDataID: ", static_cast<long long>(wideId));
        return false;
    }
    // Without a timeout member the time-out is 4000. Example: "timeout": 5000000000 exceeds
    // 4294967295, so the element is rejected.
    long long timeout = 4000;
    const auto timeoutMember = element.find("timeout");
    if (timeoutMember != element.end()) {
        if (!DefinitionDocument::toInteger(*timeoutMember, timeout)) {
            report("Invalid definition of RawDataID: ", static_cast<long long>(wideId));
            return false;
        }
        // A time-out that does not fit 32 bits would otherwise be cut.
        if (timeout < 0 || timeout > std::numeric_limits<std::uint32_t>::max()) {
            report("Out of range timeout for RawDataID: ", static_cast<long long>(wideId));
            return false;
        }
    }
    definition.id = static_cast<std::uint16_t>(wideId);
    definition.type = static_cast<std::uint8_t>(type->get<nlohmann::json::number_unsigned_t>());
    definition.timeout = static_cast<std::uint32_t>(timeout);
    definition.name = QByteArray::fromStdString(name->get<std::string>());
    return true;
}

} // namespace

RawDataID::RawDataID(int id)
{
    if (!isValidId(id))
        throw std::invalid_argument("Integer is not a valid RawDataID");
    // The cast keeps the value because only ids the registry contains pass the check.
    m_id = static_cast<std::uint16_t>(id);
}

int RawDataID::type() const
{
    return registry().lookup(m_id).type;
}

quint32 RawDataID::timeout() const
{
    return registry().lookup(m_id).timeout;
}

QString RawDataID::name() const
{
    return QString::fromUtf8(registry().lookup(m_id).name);
}

bool RawDataID::isValidId(int id)
{
    return registry().contains(id);
}

int RawDataID::minId()
{
    return registry().isLoaded() ? registry().lowest() : -1;
}

int RawDataID::maxId()
{
    return registry().isLoaded() ? registry().highest() : -1;
}

bool RawDataID::isContiguous()
{
    // Example: ids 1, 2 and 4 give a size of 3 against 4 - 1 + 1 = 4, so false.
    const auto &r = registry();
    // Every defined id lies between the lowest and the highest one.
    return r.isLoaded() && r.size() == static_cast<std::size_t>(r.highest() - r.lowest() + 1);
}

bool RawDataID::loadDefinitions(const std::string &json)
{
    nlohmann::json document;
    // A parse failure returns before the registry is touched.
    return DefinitionDocument::parse(json, document) && loadDefinitionDocument(document);
}

bool RawDataID::loadDefinitionDocument(const nlohmann::json &document)
{
    if (!DefinitionDocument::isDocument(document))
        return false;

    auto &r = registry();
    // Rejected elements and duplicates are reported and skipped, so one bad element does not stop
    // the load.
    r.begin(document.size());
    // An array in order, or the values of an object in ascending byte order of
    // their member names.
    for (const auto &element : document) {
        RawDataIDDefinition definition;
        if (!readElement(element, definition))
            continue;
        const int id = definition.id;
        if (!r.add(std::move(definition)))
            DefinitionDocument::report("Duplicate definition of RawDataID: ", id);
    }
    // finish alone decides the result, whatever was skipped.
    return r.finish();
}
