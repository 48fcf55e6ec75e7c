// Carries out the decision of tools/output_targets.h for one target: a regular file (or a name
// not yet taken) is written to a temporary file beside it and renamed over it only when
// complete; a device or FIFO is written to directly and never replaced; standard output is
// written where its descriptor stands. Used for the audio and for the editor picture alike.
// The temporary file's name is hidden, beside the final one, says whose it is
// (".NAME.pektchorus-render-XXXXXX", within the length a name may have); the next render to the
// same name removes one left by a render that was killed (SIGKILL), which no handler could.
#pragma once

#include <string>
#include <vector>

#include "tools/output_targets.h"

// What a sweep of leftovers must never remove: the input's file.
struct KeptFile {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

class ReplacingFile {
public:
    // Opens the temporary file (or the device or FIFO itself; a FIFO's open waits for its
    // reader), holding the final name's folder open so that a renamed folder or a re-pointed
    // link cannot move the work elsewhere. stopSlot names it to the stop-signal handler
    // (tools/stop_signals.h).
    ReplacingFile(const Target& target, int stopSlot, const KeptFile& input = {});
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    int descriptor() const { return fd; }
    // What the replacement could not keep of the replaced file (its group, extended attributes
    // or ACL), for warnings.
    const std::vector<std::string>& notKept() const { return lost; }
    // Closes the file and moves it into place. Throws ToolError naming the output, and leaves
    // nothing behind, when the close or the rename fails.
    void commit();

private:
    void openTemporary(const KeptFile& input);
    void keepWhatTheFileHad();
    void discard();

    Target target;
    int stopSlot;
    int fd = -1;
    int folder = -1;            // the final name's folder, open
    std::string finalName;      // the final name within it
    std::string temporaryName;  // empty when written directly
    std::vector<std::string> lost;
};
