#!/bin/sh
# Runs a test program that starts JACK servers with a /dev/shm of its own, where it can.
#
# JACK keeps its table of running servers, its sockets and its semaphores in /dev/shm. The table
# has room for eight servers, and only a server of the same name clears an entry whose server
# died, so servers that were killed (a test's deadline, a SIGSTOPped server) fill it for good
# and every later server is refused ("Too many servers already active"), in every checkout on
# the machine. In a mount namespace of its own, with a fresh tmpfs on /dev/shm, nothing of the
# program's servers outlives it or meets another run's. Without the right to make one (neither
# root nor user namespaces), the program runs as it is.
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=1777 sorvanta-jack /dev/shm && exec "$0" "$@"' "$@"
fi
if unshare --user --map-root-user --mount true 2>/dev/null; then
  exec unshare --user --map-root-user --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=1777 sorvanta-jack /dev/shm && exec "$0" "$@"' "$@"
fi
exec "$@"
