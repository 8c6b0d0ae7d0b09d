// The little the LV2 editor asks of the X server itself, kept apart from Xlib's macros.
#pragma once

// [ui] The newest child window of Parent (0 when there is none or no display).
unsigned long NewestChildWindow(unsigned long Parent);
