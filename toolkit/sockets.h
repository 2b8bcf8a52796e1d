#pragma once
// TCP sockets: WSCvcsocket opens one connection per exec(); WSCvssocket listens and serves the
// connections it accepts. Everything runs on the GUI thread, but for the look-up of a host name,
// which the GUI thread waits for; a connection's procedure runs synchronously and no event loop
// runs inside it, so no timer tick or other event procedure can interleave with it.
//
// WSNport is the TCP port; a value outside 1 to 65535 connects to nothing and listens nowhere.
// WSNtimeout is in seconds; its meaning for each class is given with the class.

#include "toolkit/base.h"

// The client socket. Properties: WSNip (host name or address; empty means the local host),
// WSNport (default 0), WSNtimeout (default 15), which bounds each single wait (for the connection,
// the look-up of a name included, for bytes to read, for bytes to leave; 0 waits without limit),
// and WSNdeadline (seconds, default 0: none). The deadline bounds one whole exec() from its start,
// however the peer spaces its bytes: every wait (looking up, connecting, writing, reading,
// closing) ends by then, and once it has passed, write and read return -1 at once; a read that it
// cuts short returns what it gathered.
class WSCvcsocket : public WSCbase {
  public:
    WSCvcsocket(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvcsocket"; }

    // Connects to WSNip and WSNport, waiting at most WSNtimeout from the call, the look-up of a
    // name included, and no later than the deadline. When no connection can be made, returns -1
    // and runs nothing. Otherwise runs the activate procedures (trigger 2) with the connection
    // open, then sends whatever is still queued, closes the connection and returns 0.
    // A call made while the procedures of an earlier call still run returns -1 at once.
    //
    // The host's addresses: an IPv4 or IPv6 address (with or without a scope, "fe80::1%lo") is
    // connected to as it is, and no name server is asked about it, forward or reverse; an empty
    // host and "localhost" are ::1, then 127.0.0.1, at once. A name is looked up on a thread of
    // its own, or, while a look-up of the same name still runs (one left behind by an earlier
    // call), that one is waited for instead of starting another; the connect gets what the wait
    // for it left of WSNtimeout. A look-up that has not answered in time counts as a connection
    // that cannot be made; it is left to end on its own and holds nothing of the socket's. No
    // event loop runs meanwhile.
    //
    // One call makes one connection at most: each address of the host is tried once, in the order
    // the name resolves, and only an address that refuses (or cannot be reached) passes on to the
    // next one. A connection that the peer resets before exec() has taken it (the handshake done,
    // the reset there before its outcome is read) counts as one that cannot be made: -1, nothing
    // run, and no further attempt, so a peer never sees a second connection of one call. A reset
    // that comes after the connection was taken fails the procedures' reads and writes instead:
    // which of the two a peer's reset at once meets depends on the timing.
    long exec();

    // Only inside the activate procedures of exec(); -1 elsewhere.
    // Sends all `count` bytes, waiting for them to leave. Returns `count`, or -1 when the
    // connection failed or a wait for progress outlasted WSNtimeout.
    long write(const unsigned char* bytes, long count);
    // Gathers bytes into `buffer` until `count` bytes have arrived, no byte came for WSNtimeout,
    // the peer closed the connection, the deadline passed or an error occurred. Returns the
    // number gathered when any arrived; otherwise 0 when the peer closed in order and -1 after a
    // silence, the deadline, a reset of the connection or another error (a reset is no close:
    // what the peer was sending is cut). It never waits on a connection that has ended.
    long read(unsigned char* buffer, long count);
    // Whether the deadline of the running exec() has passed by the last write or read, which
    // then counts as cut short. False while a request keeps to its deadline, and without one.
    bool deadlinePassed() const;

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    bool isKindOf(std::string_view name) const override;
    void initializeDefaults() override;
};

// The server socket. Properties: WSNport (default 0), WSNtimeout (default 0) and WSNrunning.
// Setting WSNrunning to 1 listens on WSNport on every local address, IPv4 and IPv6; 0 stops
// listening (connections already taken are still served). Reading WSNrunning tells whether it
// listens, so a failure to listen reads back 0 and getErrorString() says why.
//
// No peer can hold the server. Every connection is taken at once and the bytes of all open
// connections are read as they arrive. A connection's request is complete when the last byte
// received so far is 0x00 and no more are waiting, when the peer closes or half-closes, on a
// receive error, or when its time runs out. Complete requests are served strictly one at a time,
// never waiting for one that is not complete; of those complete, the one whose connection was
// taken first goes first, after what older connections have already received has been read (so
// a change and the get that its client sends right after it are served in that order). The
// activate procedures (trigger 2) run with read() and write() bound to the request; when they
// return, what they wrote leaves in the background and the connection is closed once the peer
// holds all of it (or has reset the connection); when one of them ended by an exception, nothing
// is sent. A half-closed peer still gets its reply.
//
// WSNtimeout: a connection has WSNtimeout seconds from its accept to deliver its request, and
// its reply as long to leave once the procedures have returned; past the first the request is
// served with what arrived, past the second the connection is dropped. 0 means 10 seconds for
// the request and 30 for the reply; a value above 86400 (a day) counts as 86400.
//
// What the server holds for its peers (memory, connections, descriptors) is bounded whatever
// they send, by the limits of wsi::RequestLimits (toolkit/request_server.h); a descriptor reserve
// is always left for the procedures' own files. Drops are reported on standard error.
class WSCvssocket : public WSCbase {
  public:
    WSCvssocket(WSCbase* parent, const char* instance_name);
    const char* getClassName() const override { return "WSCvssocket"; }

    // Only inside the activate procedures; -1 elsewhere.
    // One receive: gives the request's next bytes, at most `count`, and never waits; returns 0
    // once the whole request has been given, as a peer's close would.
    long read(unsigned char* buffer, long count);
    // Queues all `count` bytes of the reply and returns `count`, or queues nothing and returns -1
    // when the peer's connection has failed (or no memory is left). The reply leaves after the
    // procedures return.
    long write(const unsigned char* bytes, long count);

    // Why the last WSNrunning 1 did not listen; empty while listening or never started.
    const char* getErrorString() const;

  protected:
    std::unique_ptr<wsi::Peer> createPeer() override;
    bool acceptsProperty(std::string_view name) const override;
    void propertyChanged(std::string_view name, const WSCvariant& value) override;
    bool currentProperty(std::string_view name, WSCvariant& value) const override;
    bool isKindOf(std::string_view name) const override;
    void initializeDefaults() override;
};
