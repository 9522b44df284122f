#pragma once

#include "abstractelement.h"
#include "valuerequest.h"

class smallDataClient;

// The state of a pair of sail telltales, port and starboard, as the server's
// telltale sensors report them: flying straight, fluttering, furled or
// unknown, with the mounting position as a title.
class Telltale : public AbstractElement
{
    Q_OBJECT
public:
    // The states as the face reads them; any other value shows nothing.
    enum State { Unknown = -1, Furled = 0, Laminar = 1, Turbulent = 2 };

    Telltale(smallDataClient *client, QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;

    int portId() const { return m_portId; }
    int starboardId() const { return m_starboardId; }

public slots:
    void readData(const Response &res);

private:
    smallDataClient *m_client;
    qint32 m_portId = 0;
    qint32 m_starboardId = 0;
};
