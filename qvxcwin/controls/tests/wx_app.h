// Window tests: a private X server (Xvfb) and the wx application, started
// once per test process.
#pragma once

// False when no display could be had; the caller skips.
bool EnsureWxApp();
// Runs pending events (paint, size, idle) without blocking.
void PumpEvents();
