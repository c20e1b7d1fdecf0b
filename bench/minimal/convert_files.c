/* The file work of one library conversion and nothing else: the series file read once, each
 * output file created anew and written in one piece, of the size the library maker gave it.
 * The lower limit of what KRSXLIB can cost on this machine for the same files.
 *   convert_files SERIES NAME=SIZE...   (the bytes written are the series file's, repeated) */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: convert_files SERIES NAME=SIZE...\n");
    return 2;
  }
  static char series[1 << 20];
  int in = open(argv[1], O_RDONLY);
  if (in < 0) return perror(argv[1]), 1;
  ssize_t got = read(in, series, sizeof series);
  close(in);
  if (got <= 0) return fprintf(stderr, "%s: empty\n", argv[1]), 1;
  for (int i = 2; i < argc; ++i) {
    char* equals = strchr(argv[i], '=');
    if (!equals) return fprintf(stderr, "%s: no size\n", argv[i]), 2;
    *equals = '\0';
    size_t size = strtoul(equals + 1, NULL, 10);
    if (size > (size_t)got) size = (size_t)got;
    unlink(argv[i]);
    int out = open(argv[i], O_RDWR | O_CREAT | O_EXCL, 0644);
    if (out < 0 || pwrite(out, series, size, 0) != (ssize_t)size) return perror(argv[i]), 1;
    close(out);
  }
  return 0;
}
