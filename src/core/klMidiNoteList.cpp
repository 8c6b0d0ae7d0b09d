#include "klMidiNoteList.h"

TMidiNoteList::TMidiNoteList(size_t ReservedCapacity) { FItems.reserve(ReservedCapacity); }
