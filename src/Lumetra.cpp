#include <Lumetra/Export.h>
