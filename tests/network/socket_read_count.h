// What the engine has read from its end of a loopback connection, seen from the kernel.
#pragma once

#include <cstdint>

// Bytes read so far from the TCP socket `fd` by its owner (length words included), or -1.
std::int64_t SocketBytesRead(int fd);
// The descriptor of this process's other end of the loopback connection of `peerFd`, or -1.
int OtherEndOf(int peerFd);
