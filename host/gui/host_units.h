// How many device pixels a host makes of each unit of size a plug-in tells it (a window's size
// asked for at open, or at a resize). Hosts that take the size as pixels answer 1. A host drawn
// with GTK 3 multiplies every size by its window scale (GDK_SCALE, or the scaling factor the
// desktop publishes), so an editor drawn at the desktop's scale must tell it its size divided by
// that scale. The editor of every plug-in format asks here.
#pragma once

// For the host's window `parent` (an X window id on Linux, an HWND on Windows) once it is known:
// the window scale of that window when the host's toolkit is GTK 3 and the window is one of its
// own, else 1. With a null parent, before the host has given one: the scale of GTK 3's screen
// when the host process has GTK 3 running, else 1. On Windows always 1. The host's window
// thread only (it asks the host's toolkit).
int hostPixelsPerUnit(void* parent);
