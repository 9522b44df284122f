#pragma once

#include "ippointreader.h"

// Reads one of the server's correction tables ("getCorrectionPoints").
// Table types: 0 boat speed ("BS"), 1 true wind angle ("TWA"), 2 true wind
// speed ("TWS").
class WebIpPointReader : public IpPointReader
{
public:
    explicit WebIpPointReader(int tableType);
    ~WebIpPointReader() override;

    // 1 for an unknown table type (the server is not asked), otherwise 0,
    // also when the call failed and no point was read.
    int read() override;

private:
    int m_tableType;
};
