// The extensions the chorus offers a host, as function tables over ChorusClapPlugin.
#pragma once

// The table for this extension id, or null for one we do not offer.
const void* clapExtension(const char* id);
