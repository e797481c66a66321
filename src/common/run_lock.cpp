/*
 * Holds an exclusive flock on a lock file through an open descriptor, from constructor to
 * destructor. The holder's description is written only after the lock is won, so a refused run can
 * read it from the same file for its error message.
 */
#include "common/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "common/errors.h"
#include "common/file_error.h"

namespace stratovel {
namespace {

std::string HolderText() {
  char host[256] = {};
  // The last byte stays zero, because a truncated host name may come without a terminator.
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char started[32] = {};
  std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S UTC", &utc);
  std::string text = "process " + std::to_string(::getpid());
  if (host[0] != '\0') text += std::string(" on host ") + host;
  return text + ", started " + started;
}

// What the holder wrote, on one line; empty when it has not written yet.
std::string ReadHolder(int fd) {
  char buffer[512];
  const ssize_t length = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (length <= 0) return {};
  std::string text(buffer, static_cast<std::size_t>(length));
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  // Control characters become spaces to keep the message on one line; the cast keeps bytes above
  // 127, as in UTF-8 names, from comparing as negative.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text;
}

}  // namespace

RunLock::RunLock(const std::string& lockPath, const std::string& what) {
  // Opened without O_TRUNC, since the text of a running holder must stay readable.
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (errno == ELOOP)
      throw InputOutputError("The lock file \"" + lockPath +
                             "\" is a symbolic link; it must be a plain file");
    ThrowFileError(errno, lockPath);
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved at once, because reading the holder and closing the file can change errno.
    const int error = errno;
    const std::string holder = error == EWOULDBLOCK ? ReadHolder(fd_) : std::string();
    ::close(fd_);
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    fd_ = -1;
    if (error == EWOULDBLOCK)
      throw InputOutputError("Another run is writing \"" + what + "\" (" +
                             (holder.empty() ? std::string("its process is starting") : holder) +
                             "; lock \"" + lockPath +
                             "\"); wait until it has ended, or write this run's results "
                             "elsewhere");
    ThrowFileError(error, lockPath);
  }
  const std::string holder = HolderText() + "\n";
  // Who holds the lock is information only: a failure to record it is not
  // a reason to refuse the run.
  if (::ftruncate(fd_, 0) == 0) {
    // Written after the truncation, so a shorter text leaves no tail of a longer earlier one.
    const ssize_t written = ::pwrite(fd_, holder.data(), holder.size(), 0);
    static_cast<void>(written);
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

}  // namespace stratovel
