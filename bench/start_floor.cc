// The floor under the program's start-up, for the benchmark's start-up group: a program
// linked as the program is that does nothing, or that only reads a directory the way the
// program's start does (every name, through opendir and readdir).
//   start-floor nothing
//   start-floor list DIR      prints the number of entries
#include <dirent.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "nothing") == 0) return 0;
  if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
    DIR* d = opendir(argv[2]);
    if (d == nullptr) return 1;
    long entries = 0;
    while (readdir(d) != nullptr) ++entries;
    closedir(d);
    std::printf("%ld\n", entries);
    return 0;
  }
  std::fprintf(stderr, "usage: start-floor nothing | list DIR\n");
  return 2;
}
