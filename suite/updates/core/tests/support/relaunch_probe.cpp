// Stands in for the running application in the relaunch test: holds the
// lock file named by its first argument (as the single-instance lock is
// held), arms the relaunch of the program named by its second, says so on
// standard output and lives until its standard input closes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "tarvik_updater/relaunch.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int lock = ::open(argv[1], O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) return 3;
  if (!Relaunch::afterExit(argv[2], {"--relaunched"})) return 4;
  std::puts("armed");
  std::fflush(stdout);
  char byte;
  while (::read(0, &byte, 1) > 0) {
  }
  return 0;
}
