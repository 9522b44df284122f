#pragma once

#include "ippointreader.h"

#include <string>

class QSqlDatabase;

// Reads the polar points of one set of the open polar file, or of the active
// set(s) when the set id is 0: key (TWS, TWA), value boat speed.
class SQLIpPointReader : public IpPointReader
{
public:
    explicit SQLIpPointReader(QSqlDatabase *db);
    ~SQLIpPointReader() override;

    // The set read by the next read(); 0 reads the active set.
    void setSailId(int sailId) { m_sailId = sailId; }
    int sailId() const { return m_sailId; }

    // 0 when read, 1 without a database, 3 when the query failed (logged).
    // A row whose TWS, TWA or boat speed is not a finite number is skipped
    // and logged with its polarId.
    int read() override;

private:
    void buildQuery();

    QSqlDatabase *m_db;
    int m_sailId = 0;
    std::string m_query;
};
