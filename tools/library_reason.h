// libsndfile's reasons as a user reads them: "System error : No space left on device." becomes
// "No space left on device", and the texts that say nothing ("No Error.", "Unspecified internal
// error.", left where a codec failed without setting a reason) say what failed instead.
#pragma once

#include <string>

std::string libraryReason(std::string text,
                          const std::string& silentFailure = "the audio library failed without a reason");
