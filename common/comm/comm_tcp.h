// The "tcp:" channel driver: a listening socket whose accepted connections
// are channels of their own, and a connecting client.
//
// Path after "tcp:": "" (port 2800 on loopback), "PORT" (loopback) or
// "HOST:PORT" (that address). A listening channel binds on its first
// accept; comm_open connects to the same address forms.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/comm_rx.h"

struct comm_tcp_t {
    int sock;       // the connection, -1 when none
    int listener;   // the listening socket, -1 until the first accept
    int pending;    // accepted, not yet attached to a child channel
    int wake;       // eventfd: wakes a waiting accept, read or write (cancel)
    uint8_t cancelled;
    uint8_t idle;   // the last read waited for its first bytes: the next waits first
    uint8_t blocking;  // an accepted socket in blocking mode: see tcp_read
    comm_rx_t rx;   // received, not yet read
};

constexpr uint16_t COMM_TCP_DEFAULT_PORT = 2800;

extern const comm_driver_t comm_tcp_driver;
