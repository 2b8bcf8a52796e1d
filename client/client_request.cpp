/*
 * Builds and sends the client's change requests through the shared message_send and client_socket.
 * A request is refused when the shown project is not the one requested. send_topic_text turns an
 * optional id into the number list of a replace request. send_change_request fills the message,
 * runs the socket's exec, whose activate procedure writes it, and then fires update_timer so the
 * change is read back at once.
 */
#include "client/client_request.h"

#include "client/client_state.h"
#include "client/expose_message.h"
#include "client/mainwindow.h"
#include "client/shown_project.h"
#include "protocol/protocol.h"
#include "toolkit/WS.h"

bool send_change_request(int code, const std::vector<uint32_t>& numbers,
                         const std::string* payload) {
    // After Disconnect the project field can name another project while the last one stays on
    // screen; its ids must not be sent there.
    if (!shown_project_is_requested()) {
        return false;
    }
    // message_send is shared by every request, so each field is reset first; otherwise it would
    // carry the previous request's numbers and strings. A null client_protocol makes the socket's
    // activate procedure write without reading a reply.
    message_send.code = 0;
    message_send.numbers.clear();
    message_send.strings.clear();
    client_protocol = nullptr;

    message_send.code = code;
    message_send.numbers.insert(message_send.numbers.end(), numbers.begin(), numbers.end());
    // The strings always go in the same order: project, user, then the payload if one is given.
    // Both texts are read from the inputs at the moment of sending.
    message_send.strings.push_back(mainwindow_project_input->getString().str());
    message_send.strings.push_back(mainwindow_user_input->getString().str());
    if (payload != nullptr)
        message_send.strings.push_back(*payload);

    if (client_socket->exec() != 0) {
        expose_message("Network error when exec.");
        return false;
    }
    // Running the timer's activate procedure directly does the get now, rather than at the timer's
    // next tick.
    update_timer->execProcedure(WSEV_ACTIVATE);
    return true;
}

bool send_topic_text(const std::string& topic_text, int edited_id) {
    std::vector<uint32_t> numbers;
    // An id of 0 or below means a new topic. For example, edited_id 0 gives an empty number list,
    // and 7 gives {7}.
    if (edited_id > 0) {
        numbers.push_back(static_cast<uint32_t>(edited_id));
    }
    return send_change_request(message_replace, numbers, &topic_text);
}
