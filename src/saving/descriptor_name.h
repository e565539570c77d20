// Names that stand for a descriptor this process already has open, such as /dev/stdout.
// Opening such a name again would make a new open file of its own (which may truncate a file
// the shell opened for appending), so a save writes into the descriptor itself instead.
#pragma once

// The descriptor that path names: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N and this process's /proc/PID/fd/N, also through
// symbolic links to them. -1 when path names no descriptor. A number too large to be a
// descriptor gives one that is never open.
int DescriptorNamed(const char* path);
