// Whether a host's state bytes can be read as the plug-in's program chunk, checked apart from the
// instance, so that a state that cannot be read is refused before it changes anything.
#pragma once
#include <cstddef>
#include <cstdint>

// [any] The container, the stream's signature and header, and every value of the plug-in section
// and the controller list as the state reader takes them.
bool StateCanBeRead(const uint8_t* Data, size_t Size);
