// The GE list service (sceGe_user): display lists run synchronously when enqueued, with the
// signal and finish callbacks queued for delivery.
#pragma once
#include "runtime/core/types.h"

// The end-of-run command-usage report.
void ge_report_command_usage();
