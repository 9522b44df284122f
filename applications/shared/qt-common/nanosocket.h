#pragma once

#include <QString>

#include <atomic>

// A nanomsg socket of family AF_SP with the given protocol, the given time-out
// option (NN_RCVTIMEO or NN_SNDTIMEO), TCP no-delay off and the bus queues of
// setBusQueues. Failures are logged with the owner's prefix; a socket that
// could not be made is -1.
int createNanoSocket(int protocol, int timeoutOption, int timeoutMs, const char *owner);

// nng queues a number of messages per socket and per connection (16 and 128
// by default) where libnanomsg queued 128 KiB: a subscriber that falls behind
// for some milliseconds at 10,000 messages per second lost messages. Sets both
// queues to the most nng takes (8192 messages). False when refused.
bool setBusQueues(int socket);

// Whether a connect address may name this host: an IP address literal or a
// host name of letters, digits, '-' and '.' labels. The bus library resolves
// names in the background and would take any text; a malformed one fails at
// once, as a connect error.
bool isValidBusHost(const QString &host);

// The bus address of a server's port: "tcp://<host>:<port>", an IPv6 address
// in brackets ("tcp://[fd00::1]:6152").
QString busUrl(const QString &host, quint16 port);

// Makes every message that reaches a connect endpoint from now on fail at its
// header, which drops the connection before any of its body is read; for a
// subscriber about to be closed. nng 1.5 can wait for ever when a TCP
// connection is closed between a message's header and its body: its
// transport then starts the body's read on the closed connection, nothing
// completes it, and the library's one reaper thread, which tears the
// connection down, waits for it, so that this close and every later one in
// the process never return. A message whose body is already being read ends
// as usual. False (logged with the owner's prefix) when refused.
bool refuseFurtherMessages(int endpoint, const char *owner);

// The connections of a socket: how many are up, and "<owner> - connection
// dropped" logged whenever the bus library closes one (the peer went away, or
// sent what the socket's protocol does not take, as a server that talks back
// to a publisher); the library connects again by itself. The watch must
// outlive the socket.
struct ConnectionWatch
{
    const char *owner = ""; // a literal: read on one of the library's threads
    std::atomic<int> connections {0};
};
void watchConnections(int socket, ConnectionWatch *watch);
