#pragma once

// A nanomsg socket of family AF_SP with the given protocol, the given time-out
// option (NN_RCVTIMEO or NN_SNDTIMEO) and TCP no-delay off. Failures are
// logged with the owner's prefix; a socket that could not be made is -1.
int createNanoSocket(int protocol, int timeoutOption, int timeoutMs, const char *owner);
