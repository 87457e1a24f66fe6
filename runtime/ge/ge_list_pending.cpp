// Stands in for the GE list service until it is written.
#include "runtime/ge/ge_list.h"

void ge_report_command_usage() {}
u32 g_ge_us_acc = 0;
