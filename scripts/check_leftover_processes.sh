#!/bin/bash
# Run by ctest after the tests of a build folder: fails, naming each one, when a process that one
# of them started still runs. Every test runs with KRSX_TEST_RUN=<build folder> in its
# environment, and the processes it starts (programs, terminals, script, X servers) inherit it.
set -u
marker="KRSX_TEST_RUN=${1:?usage: check_leftover_processes.sh BUILD_FOLDER}"
left=0
for folder in /proc/[0-9]*; do
  pid=${folder#/proc/}
  [ "$pid" = "$$" ] && continue
  if { tr '\0' '\n' < "$folder/environ"; } 2> /dev/null | grep -qxF -- "$marker"; then
    echo "left running by a test: $pid $({ tr '\0' ' ' < "$folder/cmdline"; } 2> /dev/null)"
    left=1
  fi
done
if [ "$left" = 0 ]; then
  echo "no process of the tests is left"
  exit 0
fi
# Named and failed; ended too, so that they do not wait for ever (a test killed on a time-out
# cannot end what it started).
for folder in /proc/[0-9]*; do
  if { tr '\0' '\n' < "$folder/environ"; } 2> /dev/null | grep -qxF -- "$marker"; then
    kill -TERM "${folder#/proc/}" 2> /dev/null
  fi
done
sleep 2
for folder in /proc/[0-9]*; do
  if { tr '\0' '\n' < "$folder/environ"; } 2> /dev/null | grep -qxF -- "$marker"; then
    kill -KILL "${folder#/proc/}" 2> /dev/null
  fi
done
exit 1
