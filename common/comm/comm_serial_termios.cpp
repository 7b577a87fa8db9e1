/*
 * Translates between the layer's small numeric line codes and the flag words of termios. One
 * direction checks the codes, edits a copy of the caller's termios and stores it only on success;
 * the other reads the flags back, with the modem lines helping to choose the flow code. Both use
 * the same speed table, so a rate missing there can be neither set nor reported. Nothing here
 * touches a device, and no state is kept between calls.
 */
#include "common/comm/comm_serial_termios.h"

#include <cstring>
#include <sys/ioctl.h>

#include "common/err.h"

namespace {

struct SpeedRow {
    uint32_t baud;
    speed_t speed;
};

const SpeedRow kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Only exact rates match, with no rounding to a near one; speed is left unset on failure.
bool speed_of(uint32_t baud, speed_t *speed) {
    for (const SpeedRow &row : kSpeeds) {
        if (row.baud == baud) {
            *speed = row.speed;
            return true;
        }
    }
    return false;
}

// 0 stands for a speed outside the table.
uint32_t baud_of(speed_t speed) {
    for (const SpeedRow &row : kSpeeds) {
        if (row.speed == speed) return row.baud;
    }
    return 0;
}

}  // namespace

int comm_serial_settings_to_termios(const comm_serial_settings_t *s, struct termios *t) {
    // Indexed by data_bits, so code 0 is five bits and code 3 is eight. The range check below must
    // come before the lookup.
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    speed_t speed;
    if (s->data_bits < 0 || s->data_bits > 3 || s->parity < 0 || s->parity > 2 ||
        s->stop_bits < 0 || s->stop_bits > 1 || s->flow < 0 || s->flow > 3 ||
        !speed_of(s->baud, &speed))
        return ERR_INVALID_PARAMETER;
    // Starting from the current values keeps flags not named below, CRTSCTS among them when flow
    // is 0.
    struct termios n = *t;
    // Left on, these would alter binary data: ICRNL turns 0x0D into 0x0A, and IXON swallows 0x11
    // and 0x13.
    n.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    n.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    n.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    n.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    // CREAD enables the receiver; CLOCAL makes the line ignore carrier detect, so a device that
    // does not drive it still works.
    n.c_cflag |= kSizes[s->data_bits] | CREAD | CLOCAL;
    if (s->parity != 0) n.c_cflag |= PARENB;
    // PARODD only selects odd parity together with PARENB, so code 1 is even and code 2 is odd.
    if (s->parity == 2) n.c_cflag |= PARODD;
    if (s->stop_bits == 1) n.c_cflag |= CSTOPB;
    if (s->flow == 3) n.c_cflag |= CRTSCTS;
    else if (s->flow != 0) n.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // Reads never block in the kernel: poll() does the waiting.
    n.c_cc[VMIN] = 0;
    n.c_cc[VTIME] = 0;
    cfsetispeed(&n, speed);
    cfsetospeed(&n, speed);
    *t = n;
    return 0;
}

void comm_serial_settings_from_termios(const struct termios *t, int modem, comm_serial_settings_t *s) {
    s->baud = baud_of(cfgetospeed(t));
    switch (t->c_cflag & CSIZE) {
    case CS6: s->data_bits = 1; break;
    case CS7: s->data_bits = 2; break;
    case CS8: s->data_bits = 3; break;
    default: s->data_bits = 0; break;
    }
    if (t->c_cflag & PARENB) s->parity = (t->c_cflag & PARODD) ? 2 : 1;
    else s->parity = 0;
    s->stop_bits = (t->c_cflag & CSTOPB) ? 1 : 0;
    // The sign of modem is tested before its bits because -1 has them all set and would look like
    // DTR and RTS both on. Flow code 1 is not reported back: a line without handshake reads as 0.
    if (t->c_cflag & CRTSCTS) s->flow = 3;
    else if (modem >= 0 && (modem & TIOCM_DTR) && (modem & TIOCM_RTS)) s->flow = 2;
    else s->flow = 0;
}

// True means the two match. Of the control characters only VMIN and VTIME are compared, the two
// that the mapping above sets.
bool comm_serial_termios_equal(const struct termios *a, const struct termios *b) {
    return a->c_iflag == b->c_iflag && a->c_oflag == b->c_oflag && a->c_cflag == b->c_cflag &&
           a->c_lflag == b->c_lflag && a->c_cc[VMIN] == b->c_cc[VMIN] &&
           a->c_cc[VTIME] == b->c_cc[VTIME] && cfgetispeed(a) == cfgetispeed(b) &&
           cfgetospeed(a) == cfgetospeed(b);
}
