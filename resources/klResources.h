// Files compiled into the library: fonts, compressed skins, artwork.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct klResource {
  const char* Name;  // "fonts/OpenSans-Regular.ttf", "skins/Carbon.skin" (gzip), "artwork/menu16.png"
  const unsigned char* Data;
  size_t Size;
} klResource;

// [any] Null when there is no resource of that name.
const klResource* klFindResource(const char* Name);

#ifdef __cplusplus
}
#endif
