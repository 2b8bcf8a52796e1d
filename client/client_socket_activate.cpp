#include <vector>

#include "client/client_state.h"
#include "protocol/protocol.h"
#include "toolkit/WS.h"

// Activate procedure of client_socket, run inside its exec() with the
// connection open: writes message_send in one write of exactly its bytes, then
// lets the reply reader, if any, read.
void client_socket_activate(WSCbase* object) {
    auto* socket = static_cast<WSCvcsocket*>(object->cast("WSCvcsocket"));
    std::vector<unsigned char> bytes;
    message_send.encode(bytes);
    socket->write(bytes.data(), static_cast<long>(bytes.size()));
    if (client_protocol != nullptr)
        (*client_protocol)(socket);
}

static WSCfunctionRegister op("client_socket_activate", client_socket_activate);
