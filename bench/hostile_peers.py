#!/usr/bin/env python3
"""Hostile peers for the server benchmark, on loopback only, bounded in time and in connections.

  hostile_peers.py open PORT SILENT TRICKLING SECONDS READYFILE
      Keeps SILENT connections that send nothing and TRICKLING ones that send one non-zero byte
      every 100 ms open for SECONDS, opening a new one for each that the server closes. Touches
      READYFILE once all are open. Prints the number of connections it had to open again.
  hostile_peers.py stream PORT CONNECTIONS SECONDS
      CONNECTIONS connections send non-zero bytes as fast as the server takes them for SECONDS,
      each opened again when the server drops it. Prints the bytes sent and the reconnections.
"""
import errno
import selectors
import socket
import sys
import time

HOST = "127.0.0.1"
TRICKLE_PERIOD = 0.1
CHUNK = b"x" * (256 * 1024)
MAX_SECONDS = 120
MAX_CONNECTIONS = 1000
MAX_REOPENS = 200000


def connect(port):
    peer = socket.create_connection((HOST, port), timeout=5)
    peer.setblocking(False)
    return peer


def keep_open(port, silent, trickling, seconds, ready_file):
    selector = selectors.DefaultSelector()
    kinds = {}

    def add(kind):
        peer = connect(port)
        kinds[peer] = kind
        selector.register(peer, selectors.EVENT_READ)

    def reopen(peer):
        kind = kinds.pop(peer)
        selector.unregister(peer)
        peer.close()
        add(kind)

    for _ in range(silent):
        add("silent")
    for _ in range(trickling):
        add("trickling")
    open(ready_file, "w").close()
    reopened = 0
    end = time.monotonic() + seconds
    next_trickle = time.monotonic()
    while time.monotonic() < end and reopened < MAX_REOPENS:
        for key, _ in selector.select(timeout=0.02):
            # The server ended the connection (at its deadline): open another in its place.
            try:
                ended = key.fileobj.recv(65536) == b""
            except OSError:
                ended = True
            if ended:
                reopen(key.fileobj)
                reopened += 1
        if time.monotonic() >= next_trickle:
            next_trickle += TRICKLE_PERIOD
            for peer in [p for p, kind in kinds.items() if kind == "trickling"]:
                try:
                    peer.send(b"x")
                except OSError:
                    reopen(peer)
                    reopened += 1
    for peer in list(kinds):
        peer.close()
    print(f"reopened={reopened}")


def stream(port, connections, seconds):
    selector = selectors.DefaultSelector()

    def add():
        selector.register(connect(port), selectors.EVENT_WRITE)

    for _ in range(connections):
        add()
    sent = 0
    reopened = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end and reopened < MAX_REOPENS:
        for key, _ in selector.select(timeout=0.05):
            peer = key.fileobj
            try:
                sent += peer.send(CHUNK)
            except BlockingIOError:
                pass
            except OSError as error:
                if error.errno not in (errno.EPIPE, errno.ECONNRESET):
                    raise
                selector.unregister(peer)
                peer.close()
                add()
                reopened += 1
    for key in list(selector.get_map().values()):
        key.fileobj.close()
    print(f"sent_mb={sent / 1048576:.0f} reopened={reopened}")


def main():
    mode = sys.argv[1]
    port = int(sys.argv[2])
    if mode == "open":
        silent, trickling, seconds = int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
        counts_ok = silent + trickling <= MAX_CONNECTIONS
    elif mode == "stream":
        connections, seconds = int(sys.argv[3]), float(sys.argv[4])
        counts_ok = connections <= MAX_CONNECTIONS
    else:
        sys.exit(__doc__)
    if not counts_ok or not 0 < seconds <= MAX_SECONDS:
        sys.exit(f"at most {MAX_CONNECTIONS} connections and {MAX_SECONDS} s")
    if mode == "open":
        keep_open(port, silent, trickling, seconds, sys.argv[6])
    else:
        stream(port, connections, seconds)


if __name__ == "__main__":
    main()
