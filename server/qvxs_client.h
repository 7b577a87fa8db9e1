// Client manager: the access points of the "server" settings section and
// one session per remote connection, serving binary request frames and
// text commands.
#pragma once
#include <cstdint>

#include "server/qvxs.h"

// Longest request input a remote client may send; a longer frame ends its
// session before anything is allocated.
constexpr uint32_t QVXS_CLIENT_MAX_INPUT = 1u << 20;
constexpr int32_t QVXS_CLIENT_TIMEOUT_MS = 60000;

// Time-out of the sessions started from now on (tests shorten it).
void qvxs_client_manager_set_timeout(int32_t timeout_ms);

// The text of request 138: one line per connected client. *text is
// malloc'ed, owned by the caller.
int qvxs_client_list_text(char **text);
