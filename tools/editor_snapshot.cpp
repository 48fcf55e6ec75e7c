#include "tools/editor_snapshot.h"

#include "tools/tool_error.h"

// The offscreen drawing back end is not part of this build yet.
const bool kEditorSnapshotAvailable = false;

void writeEditorPng(LoadedPlugin&, const std::string&) {
    throw UsageError("--editor-png is not available in this build");
}
