// Package files built in memory for tests, laid out as the package format describes (pak.h):
// header, member data, then the directory. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PakTestMember {
    std::string name;
    std::string bytes;
};

// Writes a little-endian 32-bit word over the four bytes at the position.
void PutPakWord(std::string *data, size_t position, uint32_t value);

// The whole package file; each member's two reserved words are 0xaaaaaaaa and 0xbbbbbbbb.
std::string BuildPak(const std::vector<PakTestMember> &members);
