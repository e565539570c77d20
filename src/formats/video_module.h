// Finds and loads the video module (video_encoder.h) the first time a video is written.
#pragma once

#include <string>

struct VideoEncoderFunctions;

// The module's functions, loaded once for the process from the library folder that lies
// where the build and the install put it relative to the running program. Null, with
// problem saying why in one clause, when it cannot be loaded.
const VideoEncoderFunctions* VideoEncoderModule(std::string* problem);
