// Client manager: the access points of the "server" settings section and
// one session per remote connection, serving binary request frames and
// text commands within the limits of qvxs_client_limits.h.
#pragma once
#include <cstdint>

#include "common/comm/comm.h"
#include "server/qvxs.h"

// Longest request input a logged-in client may send; a longer frame ends
// its session before anything is allocated.
constexpr uint32_t QVXS_CLIENT_MAX_INPUT = 1u << 20;

// Waits of the sessions (the delay after failed logins) go to the hook
// instead when one is set; null: real waits, cut short by the close.
typedef void (*qvxs_client_wait_hook)(uint32_t milliseconds);
void qvxs_client_set_wait_hook(qvxs_client_wait_hook hook);

// Serves one session over a connected channel on the calling thread, as an
// access point does for each connection; the manager must be open.
int qvxs_client_session(comm_channel_t *connection);

// The text of request 138: one line per connected client. *text is
// malloc'ed, owned by the caller.
int qvxs_client_list_text(char **text);
