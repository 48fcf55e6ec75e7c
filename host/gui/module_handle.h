// The plug-in library's own module handle (an HINSTANCE on Windows), kept for the toolkit, which
// loads the bitmap resources and registers its window class with it. Set once when the library is
// loaded, before any instance exists; null on platforms that have no such handle.
#pragma once

void setModuleHandle(void* handle);
void* getModuleHandle();
