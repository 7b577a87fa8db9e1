/*
 * Holds the out-of-line destructor of the abstract log-data opener.
 */
#include "qvxcwin/app/LogDataOpener.h"

LogDataOpener::~LogDataOpener() = default;
