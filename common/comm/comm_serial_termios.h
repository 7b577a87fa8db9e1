// Line settings to and from termios, apart from the port so that tests can
// check the mapping without a device.
#pragma once

#include <termios.h>

#include "common/comm/comm.h"

// Raw binary line: no parity checking, no XON/XOFF, no character
// translation. flow 0 keeps the port's hardware handshake. 87 for a code
// out of range or a baud rate the system has no speed for; t unchanged.
int comm_serial_settings_to_termios(const comm_serial_settings_t *s, struct termios *t);
// modem: the TIOCM bits, or -1 when the port has no modem lines.
void comm_serial_settings_from_termios(const struct termios *t, int modem, comm_serial_settings_t *s);
// Whether applying b over a would change the line.
bool comm_serial_termios_equal(const struct termios *a, const struct termios *b);
