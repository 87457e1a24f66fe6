/* The four functions of the NVIDIA management library the hardware statistics call, over one
   device at bus 00000000:01:00.0 whose utilisation the test sets. */
#include <string.h>

typedef struct {
  unsigned gpu;
  unsigned memory;
} Utilization;

static int s_inited;
static unsigned s_gpu = 42;
static int s_device;

void fake_nvml_set_gpu(unsigned gpu) { s_gpu = gpu; }

int nvmlInit_v2(void) {
  s_inited = 1;
  return 0;
}

int nvmlShutdown(void) {
  s_inited = 0;
  return 0;
}

int nvmlDeviceGetHandleByPciBusId_v2(const char* bus, void** device) {
  if (!s_inited || !bus || strcmp(bus, "00000000:01:00.0") != 0) return 2;
  *device = &s_device;
  return 0;
}

int nvmlDeviceGetUtilizationRates(void* device, Utilization* rates) {
  if (!s_inited || device != &s_device) return 3;
  rates->gpu = s_gpu;
  rates->memory = 0;
  return 0;
}
