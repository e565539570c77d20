// tinygltf's Base64 encoder, which its header keeps to its own code: the glTF writer encodes
// a buffer with it piece by piece, as the JSON file embeds it.
#pragma once

#include <string>

// The Base64 text of size bytes, padded with "=" to a whole group of four characters.
std::string EncodeBase64(const unsigned char* bytes, unsigned size);
