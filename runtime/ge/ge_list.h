// The GE list service (sceGe_user): display lists run synchronously when enqueued, with the
// signal and finish callbacks queued for delivery.
#pragma once
#include "runtime/core/types.h"

// The end-of-run command-usage report.
void ge_report_command_usage();

// Host microseconds spent executing lists since the frame statistics last read and cleared it.
extern u32 g_ge_us_acc;
