// Videos read back by FFmpeg's own command-line tools, as a person checks one: what ffprobe
// says of it, its frames decoded to RGB, and how close a frame is to a picture.
#pragma once

#include <map>
#include <string>
#include <vector>

// ffprobe's "key=value" lines for the first video stream, keys prefixed by their section's
// first letter ("s.", "f.", "p." for the stream, the format, packets); a packet's keys hold
// the last packet's values, and "durations" every packet's duration in order.
std::map<std::string, std::string> ProbeVideo(const std::string& path);

// Every frame of the video decoded to RGB, top row first, each width x height; with yuv,
// YCbCr read as BT.709 in the video range, whatever the file says.
std::vector<std::vector<unsigned char>> DecodeVideo(const std::string& path, bool yuv, int width,
                                                    int height);

// The peak signal-to-noise ratio of b against a, in decibels; 99 for equal pictures.
double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);
