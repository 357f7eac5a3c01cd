// stb_image itself, compiled into the bitmap fuzzer with its instrumentation (the program opens
// Debian's libstb at run time instead; this is the same library's source, from libstb-dev).
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
