// The reader handle behind the C interface: one per open file.
#include <dshow/DShowReader.h>

struct DSReader {};
