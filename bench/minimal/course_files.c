/* The file work of one course maker series and nothing else: the header file and every library
 * file read once, and the series file created and written in one piece of the size the course
 * maker gave it. The lower limit of what KRSXMAK can cost on this machine for the same files.
 *   course_files OUTPUT SIZE INPUT...   (the bytes written are the inputs', in turn) */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: course_files OUTPUT SIZE INPUT...\n");
    return 2;
  }
  size_t size = strtoul(argv[2], NULL, 10);
  static char bytes[1 << 21];
  size_t held = 0;
  for (int i = 3; i < argc; ++i) {
    int in = open(argv[i], O_RDONLY);
    if (in < 0) return perror(argv[i]), 1;
    ssize_t got = pread(in, bytes + held, sizeof bytes - held, 0);
    close(in);
    if (got < 0) return perror(argv[i]), 1;
    held += (size_t)got;
  }
  if (size > held) size = held;
  unlink(argv[1]);
  int out = open(argv[1], O_RDWR | O_CREAT | O_EXCL, 0644);
  if (out < 0 || pwrite(out, bytes, size, 0) != (ssize_t)size) return perror(argv[1]), 1;
  close(out);
  return 0;
}
