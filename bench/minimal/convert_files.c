/* The file work of one library conversion and nothing else: the series file read once, each
 * output file created anew and written in one piece, of the size the library maker gave it.
 * The lower limit of what KRSXLIB can cost on this machine for the same files.
 *   convert_files [--sync] SERIES NAME=SIZE...   (the bytes written are the series file's,
 *   repeated)
 * With --sync each output is made as KRSXLIB makes it from answers typed ahead, so that a power
 * cut leaves either the earlier file or the new one: written beside under NAME.part, synced and
 * renamed over NAME; the folder is synced once at the end. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int write_output(const char* name, const char* bytes, size_t size, int sync) {
  char part[4096];
  if (snprintf(part, sizeof part, "%s.part", name) >= (int)sizeof part) return -1;
  const char* path = sync ? part : name;
  unlink(path);
  int out = open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
  if (out < 0 || pwrite(out, bytes, size, 0) != (ssize_t)size) return -1;
  if (sync && fsync(out) != 0) return -1;
  close(out);
  return sync ? rename(part, name) : 0;
}

static int sync_folder(void) {
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || fsync(folder) != 0) return -1;
  return close(folder);
}

int main(int argc, char** argv) {
  int sync = argc > 1 && strcmp(argv[1], "--sync") == 0;
  if (argc < 2 + sync) {
    fprintf(stderr, "usage: convert_files [--sync] SERIES NAME=SIZE...\n");
    return 2;
  }
  static char series[1 << 20];
  int in = open(argv[1 + sync], O_RDONLY);
  if (in < 0) return perror(argv[1 + sync]), 1;
  ssize_t got = read(in, series, sizeof series);
  close(in);
  if (got <= 0) return fprintf(stderr, "%s: empty\n", argv[1 + sync]), 1;
  for (int i = 2 + sync; i < argc; ++i) {
    char* equals = strchr(argv[i], '=');
    if (!equals) return fprintf(stderr, "%s: no size\n", argv[i]), 2;
    *equals = '\0';
    size_t size = strtoul(equals + 1, NULL, 10);
    if (size > (size_t)got) size = (size_t)got;
    if (write_output(argv[i], series, size, sync) != 0) return perror(argv[i]), 1;
  }
  if (sync && sync_folder() != 0) return perror("."), 1;
  return 0;
}
