// System, time and handle helpers used instead of calling the platform
// directly. Failing system calls give err_from_system().
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr uint32_t SYS_INFINITE = 0xFFFFFFFFu;

int sys_sleep(uint32_t milliseconds);
// First character of the user's locale decimal separator.
char sys_decimal_separator();

struct sys_time_t {
    int64_t sec;   // since 1970-01-01 00:00:00 UTC
    int32_t usec;  // whole milliseconds times 1000
};
int sys_time_now(sys_time_t *out);

// Milliseconds since system start; 64 bits, never wraps.
uint64_t sys_tick_count64();
uint64_t sys_uptime_seconds();

// Standard-time offset of the local zone in seconds, positive east.
int32_t time_utc_offset();
// 87 for a time of -1; else the local calendar fields.
int time_localtime(struct tm *out, const int64_t *t);

// Host name, last byte of buf always NUL.
int sys_host_name(char *buf, size_t size);
// With size > 0, text is a char buffer; with size 0 it is a char ** that
// receives a malloc'ed copy (8 without memory).
int sys_system_type(void *text, size_t size);
int sys_os_name(void *text, size_t size);
// Version tests kept for callers that choose between old and new ways of
// doing a thing: Linux always takes the modern branch.
bool sys_is_vista_or_later();
bool sys_is_nt_platform();

// A waitable system object (event, thread), reference counted.
struct sys_object;
struct sys_handle_t {
    sys_object *object;
};
void sys_handle_zero(sys_handle_t *h);
int sys_handle_close(sys_handle_t *h);
// Waits up to milliseconds (SYS_INFINITE for ever); *signalled tells
// whether the object was signalled (0 on time-out). 87 for no handle.
int sys_wait_handle(const sys_handle_t *h, uint32_t milliseconds, uint8_t *signalled);

// Starts a program from a command line (blank-separated words, double
// quotes group; no shell). With wait, blocks until it ends and stores its
// exit code. A program that cannot be started is an error.
int sys_run_program(const char *command_line, int wait, uint32_t *exit_code);
// Starts file with parameters in a working folder, without waiting. There
// is no elevation here: the program runs as the user. *result gets 0 or the
// start's error; the function returns 0.
int sys_run_elevated(const char *file, const char *parameters, const char *folder, int *result);
