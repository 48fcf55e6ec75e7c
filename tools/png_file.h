#pragma once

#include <cstdint>
#include <string>

// Writes 0x00RRGGBB pixels, row by row from the top, as an 8-bit RGB PNG into an open file
// descriptor, which stays open. Returns "" when every byte was written, else the reason it was
// not ("No space left on device").
std::string writeRgbPng(int fd, const std::uint32_t* pixels, int width, int height);
