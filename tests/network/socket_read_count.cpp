// The bytes an application has read from a TCP socket, from the kernel's own counts: what arrived minus what still
// waits to be read. Kept apart from the other network test files, as <linux/tcp.h> and <netinet/tcp.h> clash.
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/network/socket_read_count.h"

namespace {

std::int64_t BytesArrived(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
  if (size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) return -1;
  return static_cast<std::int64_t>(info.tcpi_bytes_received);
}

}  // namespace

// The two counts are read apart: bytes that arrive in between (the peer may go on sending) would be counted as read
// or as waiting. They are read again until no byte arrived between them.
std::int64_t SocketBytesRead(int fd) {
  for (;;) {
    const std::int64_t before = BytesArrived(fd);
    int unread = 0;
    if (before < 0 || ioctl(fd, SIOCINQ, &unread) != 0) return -1;
    if (BytesArrived(fd) == before) return before - unread;
  }
}

int OtherEndOf(int peerFd) {
  sockaddr_in self{};
  socklen_t size = sizeof self;
  if (getsockname(peerFd, reinterpret_cast<sockaddr*>(&self), &size) != 0) return -1;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int found = -1;
  while (const dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    struct stat st {};
    if (fd == peerFd || entry->d_name[0] == '.' || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in other{};
    size = sizeof other;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&other), &size) == 0 && other.sin_family == AF_INET &&
        other.sin_port == self.sin_port && other.sin_addr.s_addr == self.sin_addr.s_addr) {
      found = fd;
      break;
    }
  }
  closedir(fds);
  return found;
}
