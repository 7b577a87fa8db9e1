// The hand-over to the MSP430 firmware loader after "UP". This build has no
// loader: the firmware request answers 50 and the device stays a recorder.
#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"

bool tq423_loader_available() { return false; }

int tq423_loader_run(qvxs_progress_fn, void *, const char *) { return ERR_NOT_SUPPORTED; }
