#pragma once
/* A GL texture as the plug-in host and the effect modules both see it: the texture record of the
   module interface, 44 bytes of 32-bit fields. This is the one definition; it stays plain C so
   that modules written in C can use it too. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagOxelTexture {
    uint32_t name;          /* GL name of a two-dimensional texture; 0 for none */
    int32_t type;           /* GL pixel data type of the storage, e.g. 5121 (unsigned byte) */
    int32_t internalFormat; /* GL internal format, e.g. 6408 (RGBA) */
    int32_t allocatedWidth; /* size of the storage in pixels */
    int32_t allocatedHeight;
    int32_t width; /* size of the image held in it, at most the allocated size */
    int32_t height;
    float sMin; /* texture coordinates of the image's left, bottom, right and top edges */
    float tMin;
    float sMax;
    float tMax;
} tagOxelTexture;

#ifdef __cplusplus
}
static_assert(sizeof(tagOxelTexture) == 44, "the module interface expects eleven 32-bit fields");
#endif
