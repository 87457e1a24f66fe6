// The periodic SR_GESTAT report. For now it only starts a new period; the report lines
// come with the GE's diagnostics.
#include "runtime/ge/ge_stats.h"

void ge_stat_period_report(u32 frame) { ge_stat_reset(); }
